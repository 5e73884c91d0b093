#pragma once
// The mail file kind: a file that holds one message (.eml, .emlx, a Maildir file). Its message is
// the file's bytes, except that an EMLX file's count line and trailing property list are left out,
// a UTF-8 byte-order mark is dropped and a UTF-16 file (by its mark) is decoded to UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "source/folder_root.h"
#include "source/message_source.h"

namespace source {

// Where the message lies in its file.
struct MessageSpan {
    std::size_t Offset = 0;
    std::optional<std::size_t> Length;  // nothing: up to the end of the file
};

// For a file whose name ends in ".emlx" (any case) whose first line is a decimal byte count N ended
// by LF or CR LF, with N no more than the bytes after that line: those N bytes. Otherwise the whole
// file. firstBytes is the whole file or a beginning of it that holds the count line; fileSize is
// the file's size.
MessageSpan MessageSpanOf(std::string_view fileName, std::string_view firstBytes, std::size_t fileSize);

// The message of a whole file's bytes: framing and byte-order mark applied, as a reader gives it.
std::string MailFileMessage(std::string_view fileName, std::string_view fileBytes);

class MailFileSource : public MessageSource {
public:
    // path: as listed; place: where it is read from.
    MailFileSource(std::string path, FilePlace place) : path_(std::move(path)), place_(std::move(place)) {}
    // A file on its own, read beneath its own folder.
    explicit MailFileSource(std::string path) : MailFileSource(path, FilePlace::Alone(path)) {}

    // Only a regular file opens: a FIFO or a device would block a reader or never end.
    std::unique_ptr<MessageReader> Open() const override;
    const std::string& Path() const override { return path_; }

private:
    std::string path_;
    FilePlace place_;
};

}  // namespace source

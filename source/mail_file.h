#pragma once
// The mail file kind: a file that holds one message (.eml, .emlx, a Maildir file). Its message is
// the file's bytes, except that an EMLX file's count line and trailing property list are left out,
// a UTF-8 byte-order mark is dropped and a UTF-16 file (by its mark) is decoded to UTF-8.

#include <cstddef>
#include <cstdint>
#include <memory>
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
    bool CountPastFile = false;  // the EMLX count runs past the file; Length ends at its list
};

// For a file whose name ends in ".emlx" (any case) whose first line is a decimal byte count N, with
// spaces or tabs before and after it, ended by LF or CR LF: the N bytes after that line when the
// file holds them. When it does not, and for a partial message (".partial.emlx", which counts its
// whole size, attachments included) when its property list begins before those N bytes end: the
// bytes after that line up to the property list that ends the file (the last line starting
// "<?xml" followed, directly or after a "<!DOCTYPE plist" line, by a "<plist" line). Otherwise the
// whole file.
// firstBytes is the whole file or a beginning of it that holds the count line; fileSize is the
// file's size; lastBytes, the file's last bytes when firstBytes is not the whole file (an end of
// kPropertyListSearch bytes is enough).
MessageSpan MessageSpanOf(std::string_view fileName, std::string_view firstBytes,
                          std::size_t fileSize, std::string_view lastBytes = {});

// How much of a file's end lastBytes of MessageSpanOf needs.
inline constexpr std::size_t kPropertyListSearch = 64 * 1024;

// The message of a whole file's bytes: framing and byte-order mark applied, as a reader gives it.
std::string MailFileMessage(std::string_view fileName, std::string_view fileBytes);

class MailFileSource : public MessageSource {
public:
    // path: as listed; place: where it is read from.
    MailFileSource(std::string path, FilePlace place);
    // A file on its own, read beneath its own folder.
    explicit MailFileSource(std::string path) : MailFileSource(path, FilePlace::Alone(path)) {}

    // Only a regular file opens: a FIFO or a device would block a reader or never end.
    std::unique_ptr<MessageReader> Open() const override;
    const std::string& Path() const override { return path_; }
    FilePlace Place() const;
    // The folder that holds the file.
    std::string MailboxPath() const override { return Place().FolderPath(); }

private:
    static constexpr std::size_t kPlaceApart = SIZE_MAX;

    std::string path_;
    std::shared_ptr<const FolderRoot> root_;
    // The place below the root is the end of path_ from placeAt_ for a file the search found, so
    // a million of them do not hold it twice; any other is held apart.
    std::size_t placeAt_ = kPlaceApart;
    std::unique_ptr<const std::string> placeApart_;
};

// A message file of a Maildir, in its cur/ or new/ folder: served in the Maildir's mailbox.
class MaildirMessageSource : public MailFileSource {
public:
    using MailFileSource::MailFileSource;
    std::string MailboxPath() const override;
};

}  // namespace source

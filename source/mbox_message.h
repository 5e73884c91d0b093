#pragma once
// The mbox message kind: one message inside an mbox file, by its offset and length, served without
// its "From " separator line and with one level of ">From " quoting undone; a file whose lines end
// at a lone CR has its breaks given as LF.

#include <cstdint>
#include <memory>
#include <string>

#include "source/folder_root.h"
#include "source/mbox_index.h"
#include "source/message_source.h"

namespace source {

// What the messages of one mbox file share, held once for them all.
struct MboxFile {
    std::string Path;
    FilePlace Place;
    bool CrLineEnds = false;
};

class MboxMessageSource : public MessageSource {
public:
    // number: the message's place in its file, from 1, as the list shows it. Opened, it is still
    // the message listed: its bytes lie inside the file and follow a separator line, though the
    // file may have grown by appends since.
    MboxMessageSource(std::shared_ptr<const MboxFile> file, MboxMessage place, int number)
        : file_(std::move(file)), place_(place), number_(number)
    {
    }

    std::unique_ptr<MessageReader> Open() const override;
    const std::string& Path() const override { return file_->Path; }
    std::string Label() const override;
    // A message added to or removed after this one leaves its offset and length as they were.
    std::string PlaceInFile() const override;
    bool IdentifiedByFileStamp() const override { return false; }
    // The file itself, without a ".mbox" extension: it holds the mailbox's messages.
    std::string MailboxPath() const override;

private:
    std::shared_ptr<const MboxFile> file_;
    MboxMessage place_;
    int number_;
};

}  // namespace source

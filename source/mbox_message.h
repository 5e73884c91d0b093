#pragma once
// The mbox message kind: one message inside an mbox file, by its offset and length, served without
// its "From " separator line and with one level of ">From " quoting undone.

#include <cstdint>
#include <string>

#include "source/folder_root.h"
#include "source/mbox_index.h"
#include "source/message_source.h"

namespace source {

class MboxMessageSource : public MessageSource {
public:
    // number: the message's place in its file, from 1, as the list shows it.
    // Opened, it is still the message listed: its bytes lie inside the file and follow a
    // separator line, though the file may have grown by appends since.
    MboxMessageSource(std::string path, FilePlace file, MboxMessage place, int number)
        : path_(std::move(path)), file_(std::move(file)), place_(place), number_(number)
    {
    }

    std::unique_ptr<MessageReader> Open() const override;
    const std::string& Path() const override { return path_; }
    std::string Label() const override;
    // A message added to or removed after this one leaves its offset and length as they were.
    std::string PlaceInFile() const override;
    bool IdentifiedByFileStamp() const override { return false; }

private:
    std::string path_;
    FilePlace file_;
    MboxMessage place_;
    int number_;
};

}  // namespace source

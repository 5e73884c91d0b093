#pragma once
// The Outlook data file kind: each item of a .pst or .ost file's IPM subtree is an entry, served
// as the MIME message it holds (converted as a .msg file is), in the mailbox of its folder below
// a mailbox named after the file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msg/outlook_marks.h"
#include "source/held_message.h"

namespace pst {

// What the items of one data file share, held once for them all.
struct DataFile {
    std::string Path;
    source::FilePlace Place;
    std::vector<std::string> Folders;  // as DataFileContents::Folders
    // The folders' mailboxes, in the same order: the file's place below the searched folder, then
    // the folder's path.
    std::shared_ptr<const std::vector<std::string>> Mailboxes;
    std::uint32_t CodePage = 0;
};

class DataFileItemSource : public source::HeldMessageSource {
public:
    DataFileItemSource(std::shared_ptr<const DataFile> file, std::uint32_t identifier,
                       std::size_t folder, msg::OutlookMarks marks,
                       std::optional<std::int64_t> delivered, std::string problem);

    // Opens the file (one handle per thread, kept while the file stays as it is) and converts the
    // item; throws MessageReadError when the item cannot be read.
    std::shared_ptr<const source::BuiltMessage> Build(std::size_t inMemoryLimit) const override;
    const std::string& Path() const override { return file_->Path; }
    // The file, its folder and the item: "Archive.pst: Inbox/Customers, item 2097188".
    std::string Label() const override;
    // The node identifier, which Outlook keeps as it rewrites the file.
    std::string PlaceInFile() const override;
    bool IdentifiedByFileStamp() const override { return false; }
    std::string MailboxPath() const override;
    std::optional<std::int64_t> DeliveredAt() const override { return delivered_; }
    std::optional<source::KeptMarks> Marks(const source::MessageIdentity& checked) const override;
    std::shared_ptr<const std::vector<std::string>> FileMailboxes() const override
    {
        return file_->Mailboxes;
    }

private:
    std::shared_ptr<const DataFile> file_;
    std::uint32_t identifier_;
    std::size_t folder_;
    msg::OutlookMarks marks_;
    std::optional<std::int64_t> delivered_;
    std::string problem_;
};

// The entries of the data file at path, one per item, in folder order; a file that cannot be read
// as one gives a single entry that says why. Empty folders give none. Any thread.
std::vector<std::shared_ptr<const source::MessageSource>> DataFileEntries(
    const std::string& path, const source::FilePlace& place);

// Whether a file name is that of an Outlook data file: *.pst or *.ost, any case.
bool IsDataFileName(const std::string& fileName);

}  // namespace pst

/*
 * Lists an Outlook data file as message sources and later converts one item at a time on request.
 * DataFileEntries reads the file through a handle of its own, dropped on return, and gives its
 * sources one shared DataFile with the folder paths, mailbox names and code page. Build opens the
 * file anew on the calling thread, takes that thread's libpff handle for it, finds the item by its
 * identifier, and converts and stores it. PffError and msg::ReadError leave as
 * source::MessageReadError, the failure that callers of a message source meet.
 */
#include "pst/data_file_item.h"

#include <algorithm>
#include <filesystem>

#include "base/ascii.h"
#include "base/join.h"
#include "msg/code_page.h"
#include "msg/convert.h"
#include "msg/read_error.h"
#include "pst/data_file.h"
#include "pst/item_properties.h"
#include "source/message_file.h"

namespace pst {
namespace {

// Data files a thread keeps open; a thread serves one file at a time, so few are ever wanted.
constexpr std::size_t kFilesKeptPerThread = 4;

// libpff reads by name; the name of the descriptor opened beneath the searched folder reaches the
// very file checked, wherever links may point by then.
std::string DescriptorPath(int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// Pff was opened through the number of File's descriptor, so File is kept beside it: while it is
// open, that number cannot come to mean another file.
struct OpenDataFile {
    source::FileIdentity Identity;
    std::unique_ptr<source::MessageFile> File;
    std::unique_ptr<PffFile> Pff;
};

// libpff's handle of a file is used by one thread alone: each thread opens its own.
PffFile& ThreadHandle(std::unique_ptr<source::MessageFile> file, std::uint32_t codePage)
{
    // One list per thread, so it needs no lock; its handles are freed when the thread ends.
    thread_local std::vector<OpenDataFile> kept;
    const source::FileIdentity identity = file->Identity();
    // Matched by identity, not by path, so a handle is reused only for the very file just opened.
    const auto known = std::find_if(kept.begin(), kept.end(), [&](const OpenDataFile& open) {
        return open.Identity == identity;
    });
    // On a match the file passed in is closed on return and codePage is not applied again.
    if (known != kept.end()) return *known->Pff;
    auto pff = std::make_unique<PffFile>(DescriptorPath(file->Descriptor()));
    if (codePage) libpff_file_set_ascii_codepage(pff->Get(), static_cast<int>(codePage), nullptr);
    // The handle opened first goes, even if it was used last: with A, B, C and D kept, opening E
    // drops A. A reference returned earlier for A is then dead, so callers must not hold one
    // across another call.
    if (kept.size() >= kFilesKeptPerThread) kept.erase(kept.begin());
    kept.push_back({identity, std::move(file), std::move(pff)});
    return *kept.back().Pff;
}

}  // namespace

// The base is built before file_, so file->Place is read before the pointer is moved from. folder
// must be a valid index of the file's Folders and Mailboxes; it is used without a range check.
DataFileItemSource::DataFileItemSource(std::shared_ptr<const DataFile> file,
                                       std::uint32_t identifier, std::size_t folder,
                                       msg::OutlookMarks marks,
                                       std::optional<std::int64_t> delivered, std::string problem)
    : HeldMessageSource(file->Place),
      file_(std::move(file)),
      identifier_(identifier),
      folder_(folder),
      marks_(marks),
      delivered_(delivered),
      problem_(std::move(problem))
{
}

std::shared_ptr<const source::BuiltMessage> DataFileItemSource::Build(
    std::size_t inMemoryLimit) const
{
    // The check reports by file: the reason says which folder and item it is.
    const std::string& folder = file_->Folders[folder_];
    const std::string where = (folder.empty() ? "the top folder" : "folder " + folder) + ", item " +
                              std::to_string(identifier_) + ": ";
    // A problem found while listing is reported without opening the file.
    if (!problem_.empty()) throw source::MessageReadError(where + problem_);
    auto file = std::make_unique<source::MessageFile>(Place());
    // Both are taken before the file is handed to ThreadHandle, which may close it; file must not
    // be used after that.
    const source::FileStamp stamp = file->Stamp();
    const source::FileIdentity identity = file->Identity();
    try {
        PffFile& pff = ThreadHandle(std::move(file), file_->CodePage);
        ErrorSlot error;
        libpff_item_t* found = nullptr;
        // Looked up by identifier, not by position, as items may have moved since the listing. Any
        // result but 1, a failure or an item not found, ends here.
        if (libpff_file_get_item_by_identifier(pff.Get(), identifier_, &found, &error) != 1)
            error.Throw("the item is no longer in the file");
        // The item is owned from here on, so it is freed even when the conversion throws, while
        // the thread still keeps the file's handle.
        const ItemProperties item(Shared(Item(found)), 0, ItemProperties::Kind::Message,
                                  file_->CodePage);
        // The NUL cannot occur in a file path, so two different pairs of place and item never join
        // to the same string. The time passed is that of the data file, not of the item.
        msg::Conversion conversion =
            msg::ConvertItem(item, Place().Place + '\0' + PlaceInFile(), stamp.ModifiedSeconds);
        return std::make_shared<const source::BuiltMessage>(source::BuiltMessage{
            stamp,
            {identity},
            source::BuiltText::Stored(std::move(conversion.Mime), inMemoryLimit),
            base::Joined(conversion.Notes, "; ")});
    } catch (const PffError& error) {
        throw source::MessageReadError(where + error.what());
    } catch (const msg::ReadError& error) {
        throw source::MessageReadError(where + error.what());
    }
}

std::string DataFileItemSource::Label() const
{
    // The top folder's path is empty and is left out, giving the path, a dash and "item 2097188".
    const std::string& folder = file_->Folders[folder_];
    return file_->Path + " \u2014 " + (folder.empty() ? std::string() : folder + ", ") + "item " +
           std::to_string(identifier_);
}

std::string DataFileItemSource::PlaceInFile() const
{
    return "item " + std::to_string(identifier_);
}

std::string DataFileItemSource::MailboxPath() const
{
    return (*file_->Mailboxes)[folder_];
}

std::optional<source::KeptMarks> DataFileItemSource::Marks(const source::MessageIdentity&) const
{
    // These are the marks read at the listing; a later change in the file does not show here.
    return source::KeptMarks{marks_.Read, marks_.Answered, marks_.Flagged, marks_.Forwarded};
}

std::vector<std::shared_ptr<const source::MessageSource>> DataFileEntries(
    const std::string& path, const source::FilePlace& place)
{
    const source::MessageFile file(place);
    try {
        const PffFile pff(DescriptorPath(file.Descriptor()));
        DataFileContents contents = ListDataFile(pff, msg::SystemCodePage());
        auto mailboxes = std::make_shared<std::vector<std::string>>();
        // Keeps the order of Folders, so one index serves both. With the place "mail/Archive.pst",
        // "" gives "mail/Archive.pst" and "Inbox" gives "mail/Archive.pst/Inbox". Must run before
        // Folders is moved below.
        for (const std::string& folder : contents.Folders)
            mailboxes->push_back(folder.empty() ? place.Place : place.Place + "/" + folder);
        const auto shared = std::make_shared<const DataFile>(DataFile{
            path, place, std::move(contents.Folders), std::move(mailboxes), contents.CodePage});
        std::vector<std::shared_ptr<const source::MessageSource>> sources;
        sources.reserve(contents.Items.size());
        // Items with a problem become entries too; their Build then throws the reason.
        for (ListedItem& item : contents.Items)
            sources.push_back(std::make_shared<DataFileItemSource>(
                shared, item.Identifier, item.Folder, item.Marks, item.Delivered,
                std::move(item.Problem)));
        return sources;
    } catch (const PffError& error) {
        throw source::MessageReadError(error.what());
    }
}

bool IsDataFileName(const std::string& fileName)
{
    // More than 4 characters, so ".pst" alone is refused and "a.PST" accepted; it also keeps
    // size() - 4 from wrapping.
    return fileName.size() > 4 &&
           (base::EqualsIgnoringAsciiCase(std::string_view(fileName).substr(fileName.size() - 4),
                                          ".pst") ||
            base::EqualsIgnoringAsciiCase(std::string_view(fileName).substr(fileName.size() - 4),
                                          ".ost"));
}

}  // namespace pst

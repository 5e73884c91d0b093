#include "delivery/entry_kinds.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "delivery/outlook_message.h"
#include "pst/data_file_item.h"
#include "source/folder_scan.h"
#include "source/mail_file.h"
#include "source/maildir.h"
#include "source/mbox_index.h"
#include "source/mbox_message.h"
#include "source/message_file.h"
#include "source/partial_emlx.h"
#include "source/partial_message.h"

namespace delivery {
namespace {

constexpr std::size_t kMboxSniffBytes = 4096;

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    return text.size() > suffix.size() &&
           base::EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// An entry whose file turned out unreadable while it was listed; the check leaves it out.
class UnreadableSource : public source::MessageSource {
public:
    UnreadableSource(std::string path, std::string reason)
        : path_(std::move(path)), reason_(std::move(reason))
    {
    }
    std::unique_ptr<source::MessageReader> Open() const override
    {
        throw source::MessageReadError(reason_);
    }
    const std::string& Path() const override { return path_; }

private:
    std::string path_;
    std::string reason_;
};

bool IsMboxFile(const std::string& path, const source::FilePlace& place)
{
    const std::string name = std::filesystem::path(path).filename().string();
    if (source::IsMboxName(name)) return true;
    if (name.find('.') != std::string::npos) return false;
    try {
        const source::MessageFile file(place);
        std::string start(kMboxSniffBytes, '\0');
        start.resize(file.ReadAt(0, start));
        return source::LooksLikeMbox(start);
    } catch (const source::MessageReadError&) {
        return false;
    }
}

// Entries are handed on in groups of at least this many, an mbox's as its index finds them: the
// check reads them while the index's pages are still cached, so a file larger than the cache is
// read once, and a tree of small files is not handed on file by file.
constexpr std::size_t kHandOverEntries = 64;

void HandOverGroup(const HandOver* handOver, Sources& sources)
{
    if (handOver && sources.size() >= kHandOverEntries) (*handOver)(sources);
}

// A file that cannot be read to its end keeps the messages found before, then one entry saying why.
void AddMboxMessages(const FoundFile& found, Sources& sources)
{
    const std::string& path = found.Path;
    try {
        const source::MessageFile file(found.Place);
        std::shared_ptr<const source::MboxFile> shared;
        int number = 0;
        source::IndexMboxInOrder(
            file.Descriptor(), [&](const source::MboxMessage& message, bool crLineEnds) {
                if (!shared)
                    shared = std::make_shared<const source::MboxFile>(
                        source::MboxFile{path, found.Place, crLineEnds});
                sources.push_back(
                    std::make_shared<source::MboxMessageSource>(shared, message, ++number));
                HandOverGroup(found.HandsOver, sources);
            });
    } catch (const std::exception& error) {
        sources.push_back(std::make_shared<UnreadableSource>(path, error.what()));
    }
}

// Where a file lies relative to the Maildirs of the tree; folders are looked at once each.
class MaildirPlaces {
public:
    enum class Place { Outside, Message, Unfinished };

    Place Of(const std::string& path)
    {
        const std::filesystem::path file(path);
        const std::string folder = file.parent_path().filename().string();
        if (folder != "cur" && folder != "new" && folder != "tmp") return Place::Outside;
        if (!IsMaildir(file.parent_path().parent_path().string())) return Place::Outside;
        return folder == "tmp" ? Place::Unfinished : Place::Message;
    }

private:
    bool IsMaildir(const std::string& folder)
    {
        const auto known = maildirs_.find(folder);
        if (known != maildirs_.end()) return known->second;
        return maildirs_[folder] = source::IsMaildir(folder);
    }

    std::map<std::string, bool> maildirs_;
};

// A link to a file outside the searched folder is listed only to be reported; it never opens.
std::shared_ptr<const source::MessageSource> RefusedLink(const std::string& path)
{
    return std::make_shared<UnreadableSource>(path, std::string(source::kLinkOutsideFolder));
}

// The searched folder, opened once the listing has found it to be one.
std::shared_ptr<const source::FolderRoot> RootOf(const std::string& folder)
{
    return std::make_shared<const source::FolderRoot>(folder);
}

bool HasExtension(const FoundFile& file, std::string_view extension)
{
    return !file.InMaildir && EndsWithIgnoringCase(file.Path, extension);
}

// A mail file, or an Apple Mail partial message with its attachments put back.
void AddMailFile(const FoundFile& file, Sources& sources)
{
    if (EndsWithIgnoringCase(file.Path, ".partial.emlx")) {
        if (auto attachments = source::PartialEmlxAttachmentsFolder(file.Place)) {
            sources.push_back(std::make_shared<source::PartialMessageSource>(
                file.Path, file.Place, std::move(*attachments)));
            return;
        }
    }
    sources.push_back(std::make_shared<source::MailFileSource>(file.Path, file.Place));
}

// The items of an Outlook data file; a file that cannot be read at all is one entry saying why.
void AddDataFileItems(const FoundFile& file, Sources& sources)
{
    try {
        for (auto& item : pst::DataFileEntries(file.Path, file.Place)) sources.push_back(std::move(item));
    } catch (const std::exception& error) {
        sources.push_back(std::make_shared<UnreadableSource>(file.Path, error.what()));
    }
}

std::vector<EntryKind> BuiltInKinds()
{
    const auto mailFile = [](std::string key, std::string label, std::string extension) {
        return EntryKind{
            std::move(key), label, label,
            [extension](const FoundFile& file) { return HasExtension(file, extension); },
            AddMailFile};
    };
    std::vector<EntryKind> kinds;
    kinds.push_back(mailFile("eml", "*.EML", ".eml"));
    kinds.push_back(mailFile("emlx", "*.EMLX", ".emlx"));
    kinds.push_back(
        {"msg", "*.MSG", "*.MSG", [](const FoundFile& file) { return HasExtension(file, ".msg"); },
         [](const FoundFile& file, Sources& sources) {
             sources.push_back(std::make_shared<OutlookMessageSource>(file.Path, file.Place));
         }});
    kinds.push_back({"mbox", "mbox files", "",
                     [](const FoundFile& file) {
                         if (file.InMaildir) return false;
                         if (file.LinksOutside)
                             return source::IsMboxName(
                                 std::filesystem::path(file.Path).filename().string());
                         return IsMboxFile(file.Path, file.Place);
                     },
                     AddMboxMessages});
    kinds.push_back({"maildir", "Maildir folders", "",
                     [](const FoundFile& file) {
                         return file.InMaildir &&
                                !std::filesystem::path(file.Path).filename().string().starts_with(
                                    '.');
                     },
                     [](const FoundFile& file, Sources& sources) {
                         sources.push_back(
                             std::make_shared<source::MaildirMessageSource>(file.Path, file.Place));
                     }});
    kinds.push_back({"pst", "Outlook data files (*.PST, *.OST)", "",
                     [](const FoundFile& file) {
                         return !file.InMaildir &&
                                pst::IsDataFileName(std::filesystem::path(file.Path).filename().string());
                     },
                     AddDataFileItems});
    return kinds;
}

std::vector<EntryKind>& Registry()
{
    static std::vector<EntryKind> kinds = BuiltInKinds();
    return kinds;
}

// The kinds a file type takes.
std::vector<const EntryKind*> KindsOf(const std::string& key)
{
    std::vector<const EntryKind*> chosen;
    for (const EntryKind& kind : EntryKinds()) {
        if (key == kAllKindsKey || kind.Key == key) chosen.push_back(&kind);
    }
    return chosen;
}

// Every file of the tree tested against the chosen kinds.
Sources WalkEntries(const std::string& folder, const std::vector<const EntryKind*>& chosen,
                    bool recursive, std::stop_token stop, const HandOver* handOver)
{
    std::vector<source::ListedFile> files = source::ListFolder(folder, "*", recursive, stop);
    const std::shared_ptr<const source::FolderRoot> root = RootOf(folder);
    // Without sub-folders a Maildir's messages are still its own.
    if (!recursive && source::IsMaildir(folder)) {
        for (std::string& message : source::MaildirMessageFiles(folder)) {
            std::string place = std::filesystem::path(message).lexically_relative(folder).string();
            files.push_back({std::move(message), std::move(place)});
        }
    }
    Sources sources;
    MaildirPlaces places;
    for (source::ListedFile& listed : files) {
        // Each listed file is let go once its entry holds what it needs: a million listed files
        // and their entries are not held at once.
        const source::ListedFile listedFile = std::exchange(listed, {});
        const auto& [path, inside, linksOutside] = listedFile;
        if (stop.stop_requested()) break;
        const MaildirPlaces::Place place = places.Of(path);
        if (place == MaildirPlaces::Place::Unfinished) continue;
        const source::FilePlace filePlace{root, inside};
        const FoundFile file{path, filePlace, place == MaildirPlaces::Place::Message, linksOutside,
                             handOver};
        // Every kind is tested, the chosen or not: a file of a kind not chosen is no other kind.
        const auto holding = std::find_if(EntryKinds().begin(), EntryKinds().end(),
                                          [&](const EntryKind& kind) { return kind.Holds(file); });
        if (holding == EntryKinds().end()) continue;
        if (std::find(chosen.begin(), chosen.end(), &*holding) == chosen.end()) continue;
        if (linksOutside)
            sources.push_back(RefusedLink(path));
        else
            holding->AddEntries(file, sources);
        HandOverGroup(handOver, sources);
    }
    return sources;
}

// The files that match the mask of the one kind chosen, each taken as that kind.
Sources MaskedEntries(const std::string& folder, const EntryKind& kind, bool recursive,
                      std::stop_token stop, const HandOver* handOver)
{
    const std::shared_ptr<const source::FolderRoot> root = RootOf(folder);
    Sources sources;
    // Each file becomes its entries as the walk finds it, so that a million listed files are
    // never held beside their entries, and the check starts on the first.
    const auto found = [&](source::ListedFile listed) {
        const auto& [path, inside, linksOutside] = listed;
        const source::FilePlace place{root, inside};
        if (linksOutside)
            sources.push_back(RefusedLink(path));
        else
            kind.AddEntries({path, place, false, false, handOver}, sources);
        HandOverGroup(handOver, sources);
    };
    source::ListFolder(folder, kind.Mask, recursive, found, std::move(stop));
    return sources;
}

}  // namespace

const std::vector<EntryKind>& EntryKinds()
{
    return Registry();
}

void RegisterEntryKind(EntryKind kind)
{
    Registry().push_back(std::move(kind));
}

std::vector<FileType> FileTypes()
{
    std::vector<FileType> types;
    for (const EntryKind& kind : EntryKinds()) types.push_back({kind.Key, kind.Label});
    types.push_back({std::string(kAllKindsKey), std::string(kAllKindsLabel)});
    return types;
}

std::optional<std::string> FileTypeKey(std::string_view keyOrLabel)
{
    for (const FileType& type : FileTypes()) {
        if (type.Key == keyOrLabel || type.Label == keyOrLabel) return type.Key;
    }
    return std::nullopt;
}

Sources ListEntries(const std::string& folder, const std::string& fileType, bool recursive,
                    std::stop_token stop, const HandOver& handOver)
{
    const std::optional<std::string> key = FileTypeKey(fileType);
    if (!key) throw source::EScanError("Unknown file type: " + fileType);
    const std::vector<const EntryKind*> chosen = KindsOf(*key);
    const HandOver* handsOver = handOver ? &handOver : nullptr;
    if (chosen.size() == 1 && !chosen.front()->Mask.empty())
        return MaskedEntries(folder, *chosen.front(), recursive, std::move(stop), handsOver);
    return WalkEntries(folder, chosen, recursive, std::move(stop), handsOver);
}

}  // namespace delivery

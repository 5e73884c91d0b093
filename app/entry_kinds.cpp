/*
 * Turns a folder and a file type into the list of message sources to check and serve. The first
 * three file types are masks that a single listing can answer; the others go through
 * ArchiveEntries, which lists every file and sorts it by its place in a Maildir, its name or its
 * first bytes. An mbox or Outlook data file expands into its messages. A file that fails while it
 * is expanded, or a link out of the folder, becomes an UnreadableSource, so that it is reported
 * and does not vanish.
 */
#include "app/entry_kinds.h"

#include <filesystem>
#include <algorithm>
#include <map>
#include <span>
#include <string_view>

#include "app/outlook_message.h"
#include "base/ascii.h"
#include "base/unique_fd.h"
#include "pst/data_file_item.h"
#include "source/folder_scan.h"
#include "source/mail_file.h"
#include "source/maildir.h"
#include "source/mbox_index.h"
#include "source/mbox_message.h"
#include "source/message_file.h"
#include "source/partial_emlx.h"
#include "source/partial_message.h"

namespace app {
namespace {

using Sources = std::vector<std::shared_ptr<const source::MessageSource>>;

constexpr std::size_t kMboxSniffBytes = 4096;

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    // The text must be longer than the suffix; a text that is nothing but the suffix does not
    // count.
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

struct Wanted {
    bool mailFiles = false;  // .eml, .emlx and .msg
    bool mbox = false;
    bool maildir = false;
    bool dataFiles = false;  // .pst and .ost
};

// The braces fill Wanted by position, so the order of its members matters here. A type not named
// in the tests gets every kind.
Wanted WantedBy(const std::string& fileType)
{
    if (fileType == "mbox files") return {false, true, false, false};
    if (fileType == "Maildir folders") return {false, false, true, false};
    if (fileType == kFileTypeNames[5]) return {false, false, false, true};
    return {true, true, true, true};
}

// Decides by name first and opens the file only if the name has no dot at all, as mail programs
// often store mbox files. Files with some other extension are therefore not read while sorting.
bool IsMboxFile(const std::string& path, const source::FilePlace& place)
{
    const std::string name = std::filesystem::path(path).filename().string();
    if (source::IsMboxName(name)) return true;
    if (name.find('.') != std::string::npos) return false;
    try {
        const source::MessageFile file(place);
        std::string start(kMboxSniffBytes, '\0');
        // ReadAt returns how much it read; a file shorter than the sniffed length is judged by its
        // own bytes and not by the zeros after them.
        start.resize(file.ReadAt(0, start));
        return source::LooksLikeMbox(start);
    } catch (const source::MessageReadError&) {
        // An unreadable file without an extension gives no sign of being mail, so it is passed
        // over and not reported.
        return false;
    }
}

// Indexes the file once and adds one source per message, numbered from 1. The sources share one
// MboxFile, which holds the path, the place and the kind of line ends, not the open file. If
// indexing fails, a single unreadable entry stands for the whole file.
void AddMboxMessages(const std::string& path, const source::FilePlace& place, Sources& sources)
{
    try {
        const source::MessageFile file(place);
        const source::MboxIndex index = source::IndexMbox(file.Descriptor());
        const auto shared = std::make_shared<const source::MboxFile>(
            source::MboxFile{path, place, index.CrLineEnds});
        for (std::size_t i = 0; i < index.Messages.size(); ++i)
            sources.push_back(std::make_shared<source::MboxMessageSource>(shared, index.Messages[i],
                                                                          static_cast<int>(i) + 1));
    } catch (const std::exception& error) {
        sources.push_back(std::make_shared<UnreadableSource>(path, error.what()));
    }
}

void AddDataFileItems(const std::string& path, const source::FilePlace& place, Sources& sources)
{
    try {
        // The entries are complete before the first is added, so a data file that cannot be read
        // leaves just the unreadable entry.
        for (auto& item : pst::DataFileEntries(path, place)) sources.push_back(std::move(item));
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
        // The cheap test of the name comes first, so the disk is asked only about parents of
        // folders called cur, new or tmp. For /m/cur/1 the folder in question is /m.
        if (folder != "cur" && folder != "new" && folder != "tmp") return Place::Outside;
        if (!IsMaildir(file.parent_path().parent_path().string())) return Place::Outside;
        return folder == "tmp" ? Place::Unfinished : Place::Message;
    }

private:
    bool IsMaildir(const std::string& folder)
    {
        const auto known = maildirs_.find(folder);
        if (known != maildirs_.end()) return known->second;
        // Both answers are remembered, so a Maildir with thousands of messages is looked at once.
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

// Sorts the files by a chain of tests whose order matters: a file inside a Maildir belongs to it
// whatever its name, and a data file is recognised before anything is opened to look for mbox
// content. A stop request ends the loop, and what was gathered so far is returned.
Sources ArchiveEntries(const std::string& folder, const Wanted& wanted, bool recursive, std::stop_token stop)
{
    std::vector<source::ListedFile> files = source::ListFolder(folder, "*", recursive, stop);
    const std::shared_ptr<const source::FolderRoot> root = RootOf(folder);
    // Without sub-folders a Maildir's messages are still its own.
    if (!recursive && source::IsMaildir(folder)) {
        for (std::string& message : source::MaildirMessageFiles(folder)) {
            // Worked out before message is moved from. For /m/cur/1 in /m the place is cur/1.
            std::string place = std::filesystem::path(message).lexically_relative(folder).string();
            files.push_back({std::move(message), std::move(place)});
        }
    }
    Sources sources;
    MaildirPlaces places;
    for (const auto& [path, inside, linksOutside] : files) {
        const source::FilePlace file{root, inside};
        if (stop.stop_requested()) break;
        const MaildirPlaces::Place place = places.Of(path);
        // Files in tmp are still being delivered, so they are skipped whatever type was asked for.
        if (place == MaildirPlaces::Place::Unfinished) continue;
        std::shared_ptr<const source::MessageSource> taken;
        if (place == MaildirPlaces::Place::Message) {
            const bool hidden = std::filesystem::path(path).filename().string().starts_with('.');
            if (wanted.maildir && !hidden) taken = std::make_shared<source::MailFileSource>(path, file);
        } else if (pst::IsDataFileName(std::filesystem::path(path).filename().string())) {
            if (wanted.dataFiles) {
                if (linksOutside)
                    taken = RefusedLink(path);
                else
                    AddDataFileItems(path, file, sources);
            }
        } else if (!linksOutside && IsMboxFile(path, file)) {
            if (wanted.mbox) AddMboxMessages(path, file, sources);
        } else if (linksOutside && source::IsMboxName(std::filesystem::path(path).filename().string())) {
            if (wanted.mbox) taken = RefusedLink(path);
        } else if (wanted.mailFiles && (EndsWithIgnoringCase(path, ".eml") ||
                                        EndsWithIgnoringCase(path, ".emlx") ||
                                        EndsWithIgnoringCase(path, ".msg"))) {
            taken = SourceFor(path, file);
        }
        // Catches the Maildir messages and mail files among the links that lead outside; their
        // source is replaced by the refusal.
        if (taken) sources.push_back(linksOutside ? RefusedLink(path) : std::move(taken));
    }
    return sources;
}

}  // namespace

// Picks the reader by the file's name. A .partial.emlx whose attachments folder is not found is
// served like an ordinary mail file, from its own content.
std::shared_ptr<const source::MessageSource> SourceFor(const std::string& path, const source::FilePlace& place)
{
    if (EndsWithIgnoringCase(path, ".msg")) return std::make_shared<OutlookMessageSource>(path, place);
    if (EndsWithIgnoringCase(path, ".partial.emlx")) {
        if (auto attachments = source::PartialEmlxAttachmentsFolder(place))
            return std::make_shared<source::PartialMessageSource>(path, place, std::move(*attachments));
    }
    return std::make_shared<source::MailFileSource>(path, place);
}

Sources ListEntries(const std::string& folder, const std::string& fileType, bool recursive,
                    std::stop_token stop)
{
    // These three names double as masks for ListFolder, so their position at the front of
    // kFileTypeNames matters.
    const auto masks = std::span(kFileTypeNames).first(3);
    if (std::find(masks.begin(), masks.end(), std::string_view(fileType)) == masks.end())
        return ArchiveEntries(folder, WantedBy(fileType), recursive, std::move(stop));
    const std::vector<source::ListedFile> files = source::ListFolder(folder, fileType, recursive, stop);
    const std::shared_ptr<const source::FolderRoot> root = RootOf(folder);
    Sources sources;
    for (const auto& [path, place, linksOutside] : files)
        sources.push_back(linksOutside ? RefusedLink(path) : SourceFor(path, {root, place}));
    return sources;
}

}  // namespace app

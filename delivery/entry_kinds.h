#pragma once
// The kinds of entry a search lists, in one registry: each row says how the kind is named (a key
// that settings and the command line keep, a caption for the file type box), which listed files
// are of it and what entries such a file gives. Where an entry is served over IMAP is its
// source's own (source::MessageSource::MailboxPath). A new kind is one more row and its source's
// files.
//
// The kinds are registered before the first search (the built-in ones on first use, others by
// RegisterEntryKind at start-up); from then on any thread reads them.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "source/folder_root.h"
#include "source/message_source.h"

namespace delivery {

using Sources = std::vector<std::shared_ptr<const source::MessageSource>>;

// Takes the entries listed so far out of the list as the listing goes, in groups, so that they can
// be checked while it goes on (the listing's thread calls it, between files and inside an mbox).
using HandOver = std::function<void(Sources& listed)>;

// A file of the searched tree, as a kind's test sees it.
struct FoundFile {
    const std::string& Path;         // as listed
    const source::FilePlace& Place;  // where it is read from
    bool InMaildir = false;          // in a Maildir's cur/ or new/
    bool LinksOutside = false;       // a link out of the searched folder: never opened
    const HandOver* HandsOver = nullptr;  // where a kind may hand its entries on early
};

struct EntryKind {
    std::string Key;    // kept by settings, given on the command line: "msg"
    std::string Label;  // the file type box's caption, before translation: "*.MSG"
    // Files chosen alone are listed by this mask instead of testing every file; "" for none.
    std::string Mask;
    // Whether a file is of this kind; no two kinds hold the same file. Must not open a file that
    // links outside.
    std::function<bool(const FoundFile&)> Holds;
    // Adds the entries of a file of this kind (one, or one for each message it holds); never
    // called for a link outside.
    std::function<void(const FoundFile&, Sources&)> AddEntries;
};

// The file type that takes every kind.
inline constexpr std::string_view kAllKindsKey = "all";
inline constexpr std::string_view kAllKindsLabel = "All mail files";

// The kinds in the file type box's order.
const std::vector<EntryKind>& EntryKinds();
// At start-up, before any search or window: one more kind, after the others.
void RegisterEntryKind(EntryKind kind);

// The file type box's choices: each kind's key and caption, then every kind.
struct FileType {
    std::string Key;
    std::string Label;
};
std::vector<FileType> FileTypes();
// The key of a file type named by its key, or by its caption as settings kept it before keys;
// nothing when it names none.
std::optional<std::string> FileTypeKey(std::string_view keyOrLabel);

// The entries of folder for the file type of that key (or caption), in the file system's own
// order (an mbox's messages in file order where the file falls). Throws source::EScanError for a
// bad argument or an unknown file type. A stop request ends the listing early. With handOver,
// the entries go to it in that order as they are found, and the list returned holds the last few.
Sources ListEntries(const std::string& folder, const std::string& fileType, bool recursive,
                    std::stop_token stop = {}, const HandOver& handOver = {});

}  // namespace delivery

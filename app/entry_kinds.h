#pragma once
// Which kinds of entry a search lists and what each listed file is: an Outlook .msg file is
// converted to the MIME message it holds, an mbox file gives one entry per message, an Outlook
// data file one per item, a Maildir's
// files and every other file are mail files served as they stand, and Apple Mail's partial
// messages get their attachments back. Any thread.

#include <array>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "source/folder_root.h"
#include "source/message_source.h"

namespace app {

// The file types of the window's list, in its order: the three masks, then the archives.
inline constexpr std::array<const char*, 7> kFileTypeNames{
    "*.EML",           "*.EMLX",         "*.MSG", "mbox files", "Maildir folders",
    "Outlook data files (*.PST, *.OST)", "All mail files"};

// The entry for one file of a single-message kind: path as listed, read from place.
std::shared_ptr<const source::MessageSource> SourceFor(const std::string& path, const source::FilePlace& place);

// The entries of folder for the file type of that name, in the file system's own order (an
// mbox's messages in file order where the file falls). Throws source::EScanError for a bad
// argument. A stop request ends the listing early.
std::vector<std::shared_ptr<const source::MessageSource>> ListEntries(const std::string& folder,
                                                                      const std::string& fileType,
                                                                      bool recursive,
                                                                      std::stop_token stop = {});

}  // namespace app

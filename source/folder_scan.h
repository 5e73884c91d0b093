#pragma once
// Finding the mail files of a folder: the folder test and the listing with its mask match.
// Paths are native byte strings (Linux file names are bytes); nothing here opens a file for reading
// its content or changes anything on disk. Any thread may call these.

#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "source/folder_walk.h"

namespace source {

// An argument test of ListSourceFiles failed; what() is the text shown to the user.
class EScanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strips leading and trailing characters of code 32 or less, as every use of the folder text does.
std::string TrimFolderText(std::string_view text);

// True when the path names an existing directory (links followed). Empty path: false.
bool FolderExists(const std::string& path);

// True when the whole name matches the whole mask ("*", "?", "[set]", "[!set]"; ASCII letters
// without regard to case).
bool MatchesFileMask(std::string_view name, std::string_view mask);

// The matching files of folder (and, when recursive, of its sub-folders where their entries fall),
// in the file system's own order, links to files outside the folder marked. Throws EScanError for
// a bad argument. A stop request ends the listing early.
std::vector<ListedFile> ListFolder(const std::string& folder, const std::string& mask, bool recursive,
                                   std::stop_token stop = {});
// The same, each file to found as it is found (on the calling thread).
void ListFolder(const std::string& folder, const std::string& mask, bool recursive, const FileFound& found,
                std::stop_token stop = {});

// The paths of ListFolder that may be served: links outside the folder left out.
std::vector<std::string> ListSourceFiles(const std::string& folder, const std::string& mask,
                                         bool recursive, std::stop_token stop = {});

}  // namespace source

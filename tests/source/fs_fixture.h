#pragma once
// Small helpers for building folder trees on disk in the scan tests.

#include <filesystem>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace sourcetest {

// The entry names of a folder in the order the file system returns them, without "." and "..".
std::vector<std::string> ReaddirNames(const std::filesystem::path& folder);

void MakeFolder(const std::filesystem::path& folder);
void MakeLink(const std::string& target, const std::filesystem::path& link);
// Hands the folder and everything under it (links themselves, not their targets) to the user.
void GiveTree(const std::filesystem::path& root, unsigned uid);

// Removes a folder however deep it goes, relative to its parent, where a whole path would fail.
void RemoveTreeAt(int parent, const char* name);

// A chain of folders under top (made if missing) whose path passes PATH_MAX, made a folder at a
// time: its bottom folder's path and descriptor.
struct DeepFolder {
    std::string Path;
    base::UniqueFd Descriptor;
};
DeepFolder MakeDeepFolder(const std::string& top);

// Writes a file of the open folder.
void WriteAt(int folder, const std::string& name, const std::string& bytes);

// Changes the current directory for the life of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& folder);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace sourcetest

#pragma once
// Small helpers for building folder trees on disk in the scan tests.

#include <filesystem>
#include <string>
#include <vector>

namespace sourcetest {

// The entry names of a folder in the order the file system returns them, without "." and "..".
std::vector<std::string> ReaddirNames(const std::filesystem::path& folder);

void MakeFolder(const std::filesystem::path& folder);
void MakeLink(const std::string& target, const std::filesystem::path& link);
// Hands the folder and everything under it (links themselves, not their targets) to the user.
void GiveTree(const std::filesystem::path& root, unsigned uid);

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

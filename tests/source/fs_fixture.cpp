#include "tests/source/fs_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace sourcetest {

std::vector<std::string> ReaddirNames(const std::filesystem::path& folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) throw std::runtime_error("cannot list " + folder.string());
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

void MakeFolder(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
}

void MakeLink(const std::string& target, const std::filesystem::path& link)
{
    std::filesystem::create_symlink(target, link);
}

void GiveTree(const std::filesystem::path& root, unsigned uid)
{
    auto give = [uid](const std::filesystem::path& path) {
        if (::lchown(path.c_str(), uid, uid) != 0) throw std::runtime_error("cannot chown " + path.string());
    };
    give(root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) give(entry.path());
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

CurrentDirectory::~CurrentDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

}  // namespace sourcetest

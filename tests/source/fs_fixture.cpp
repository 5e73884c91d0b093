/*
 * Builds, lists and removes the folder trees of the scan tests. Most helpers take whole paths;
 * RemoveTreeAt, MakeDeepFolder and WriteAt go from an open folder's descriptor to one name at a
 * time, and so also work where the path exceeds PATH_MAX. Failures while building throw, so a test
 * does not run on half a tree, while the clean-up steps ignore theirs.
 */
#include "tests/source/fs_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <memory>
#include <stdexcept>

namespace sourcetest {

std::vector<std::string> ReaddirNames(const std::filesystem::path& folder)
{
    // The pointer closes the listing on every way out, also when adding a name throws.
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
    // The target is stored as text: it need not exist, and a relative one is read from the link's
    // own folder.
    std::filesystem::create_symlink(target, link);
}

void GiveTree(const std::filesystem::path& root, unsigned uid)
{
    auto give = [uid](const std::filesystem::path& path) {
        if (::lchown(path.c_str(), uid, uid) != 0) throw std::runtime_error("cannot chown " + path.string());
    };
    give(root);
    // By default this iterator does not enter linked folders, so nothing outside root changes
    // hands.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) give(entry.path());
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

CurrentDirectory::~CurrentDirectory()
{
    // A destructor must not throw, so the error is taken here and dropped.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

void RemoveTreeAt(int parent, const char* name)
{
    // O_NOFOLLOW and O_DIRECTORY make this fail on links and files, which are then unlinked
    // themselves. A link to a folder is therefore not descended into, and its target stays.
    const int descriptor = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    DIR* dir = ::fdopendir(descriptor);
    // Names are gathered first, because removing entries during readdir may change what it
    // returns. Each level keeps its folder open while its children are removed.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..") names.push_back(entryName);
    }
    for (const std::string& entryName : names) RemoveTreeAt(::dirfd(dir), entryName.c_str());
    ::closedir(dir);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

DeepFolder MakeDeepFolder(const std::string& top)
{
    const std::string name(200, 'd');
    DeepFolder deep{top, {}};
    MakeFolder(top);
    deep.Descriptor = base::UniqueFd(::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Each round adds 201 bytes. With PATH_MAX at 4096 and a top of 20 bytes, 21 rounds give 4241,
    // still under 4296, and the 22nd gives 4442.
    while (deep.Path.size() < PATH_MAX + 200) {
        if (::mkdirat(deep.Descriptor.Get(), name.c_str(), 0755) != 0)
            throw std::runtime_error("cannot make a deep folder");
        // The new folder is opened from the old descriptor before the assignment replaces it.
        deep.Descriptor = base::UniqueFd(::openat(deep.Descriptor.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        deep.Path += "/" + name;
    }
    return deep;
}

void WriteAt(int folder, const std::string& name, const std::string& bytes)
{
    const base::UniqueFd file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    // A short write counts as a failure too.
    if (!file.IsOpen() || ::write(file.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write " + name);
}

}  // namespace sourcetest

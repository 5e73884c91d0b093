#include "source/maildir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace source {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::string Join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFile(int dirFd, const dirent& entry)
{
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat status {};
    return ::fstatat(dirFd, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

void AddMessageFiles(const std::string& folder, std::vector<std::string>& files)
{
    const DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '.' && IsRegularFile(::dirfd(dir.get()), *entry)) {
            files.push_back(Join(folder, entry->d_name));
        }
    }
}

}  // namespace

bool IsMaildir(const std::string& folder)
{
    return !folder.empty() && IsFolder(Join(folder, "cur")) && IsFolder(Join(folder, "new"));
}

std::vector<std::string> MaildirMessageFiles(const std::string& folder)
{
    std::vector<std::string> files;
    AddMessageFiles(Join(folder, "cur"), files);
    AddMessageFiles(Join(folder, "new"), files);
    return files;
}

}  // namespace source

#include "source/folder_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "base/ascii.h"

namespace source {

namespace {

bool IsInvalidMaskChar(char c)
{
    static constexpr std::string_view kForbidden = "\"/:<>\\|";
    return static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos;
}

// The folder made absolute against the current directory, without resolving links or "..";
// blank for a blank folder.
std::string FullPath(const std::string& folder)
{
    if (base::IsBlank(folder)) return {};
    if (folder.front() == '/') return folder;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // Without a current directory a relative folder names nothing.
    if (error) throw EScanError("The specified path was not found");
    return (current / folder).string();
}

void CheckArguments(const std::string& folder, std::string_view mask)
{
    if (base::IsBlank(mask) || std::any_of(mask.begin(), mask.end(), IsInvalidMaskChar))
        throw EScanError("Invalid characters in search pattern");
    const std::string fullPath = FullPath(folder);
    if (fullPath.size() >= PATH_MAX) throw EScanError("The specified path is too long");
    if (fullPath.empty() || fullPath.find('\0') != std::string::npos)
        throw EScanError("Invalid characters in path");
    if (!FolderExists(fullPath)) throw EScanError("The specified path was not found");
}

}  // namespace

std::string TrimFolderText(std::string_view text)
{
    return std::string(base::TrimBlanks(text));
}

bool FolderExists(const std::string& path)
{
    // A NUL would cut the path short and name another folder.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // Only "it is not there" is a no: a folder we may not look into still exists.
        return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG && errno != ELOOP;
    }
    return S_ISDIR(status.st_mode);
}

std::vector<ListedFile> ListFolder(const std::string& folder, const std::string& mask, bool recursive,
                                   std::stop_token stop)
{
    std::vector<ListedFile> files;
    ListFolder(folder, mask, recursive, [&files](ListedFile file) { files.push_back(std::move(file)); },
               std::move(stop));
    return files;
}

void ListFolder(const std::string& folder, const std::string& mask, bool recursive, const FileFound& found,
                std::stop_token stop)
{
    CheckArguments(folder, mask);
    WalkFolder(folder, mask, recursive, found, std::move(stop));
}

std::vector<std::string> ListSourceFiles(const std::string& folder, const std::string& mask,
                                         bool recursive, std::stop_token stop)
{
    std::vector<std::string> paths;
    for (ListedFile& file : ListFolder(folder, mask, recursive, std::move(stop))) {
        if (!file.LinksOutside) paths.push_back(std::move(file.Path));
    }
    return paths;
}

}  // namespace source

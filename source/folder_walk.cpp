#include "source/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "source/folder_scan.h"

namespace source {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct Entry {
    std::string name;
    unsigned char type;  // d_type
};

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

// One folder's entries, read whole before any of them is handled so that only one listing is open
// at a time however deep the tree goes.
struct Listing {
    FolderId id;
    std::vector<Entry> entries;
};

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool ReadListing(const std::string& folder, Listing& listing)
{
    const DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return false;
    struct stat status {};
    if (::fstat(::dirfd(dir.get()), &status) != 0) return false;
    listing.id = {status.st_dev, status.st_ino};
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsDotOrDotDot(entry->d_name)) listing.entries.push_back({entry->d_name, entry->d_type});
    }
    return true;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

// A link to a folder counts as a folder; a dangling link does not.
bool IsDirectory(const std::string& path, unsigned char type)
{
    if (type == DT_DIR) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The devices of the system's own file systems, as far as they are mounted.
std::vector<dev_t> SystemFileSystems()
{
    std::vector<dev_t> devices;
    for (const char* root : {"/proc", "/sys", "/dev"}) {
        struct stat status {};
        if (::stat(root, &status) == 0 && status.st_dev != 0) devices.push_back(status.st_dev);
    }
    return devices;
}

class FolderWalk {
public:
    FolderWalk(std::string_view mask, bool recursive, std::stop_token stop)
        : mask_(mask), recursive_(recursive), stop_(std::move(stop)), systemDevices_(SystemFileSystems())
    {
    }

    void Walk(const std::string& folder)
    {
        Listing listing;
        if (!ReadListing(folder, listing) || IsBeingWalked(listing.id) || IsSystemFolder(listing.id))
            return;
        ancestors_.push_back(listing.id);
        for (const Entry& entry : listing.entries) {
            if (stop_.stop_requested()) break;
            Visit(folder, entry);
        }
        ancestors_.pop_back();
    }

    std::vector<std::string> TakeFiles() { return std::move(files_); }

private:
    void Visit(const std::string& folder, const Entry& entry)
    {
        const bool matches = MatchesFileMask(entry.name, mask_);
        if (!matches && !recursive_) return;
        std::string path = Join(folder, entry.name);
        if (IsDirectory(path, entry.type)) {
            if (recursive_) Walk(path);
        } else if (matches) {
            files_.push_back(std::move(path));
        }
    }

    // A link back to a folder higher up on the current path would otherwise repeat it endlessly.
    bool IsBeingWalked(const FolderId& id) const
    {
        return std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end();
    }

    bool IsSystemFolder(const FolderId& id) const
    {
        return std::find(systemDevices_.begin(), systemDevices_.end(), id.device) != systemDevices_.end();
    }

    std::string_view mask_;
    bool recursive_;
    std::stop_token stop_;
    std::vector<dev_t> systemDevices_;
    std::vector<FolderId> ancestors_;
    std::vector<std::string> files_;
};

}  // namespace

std::vector<std::string> WalkFolder(const std::string& folder, std::string_view mask, bool recursive,
                                    std::stop_token stop)
{
    FolderWalk walk(mask, recursive, std::move(stop));
    walk.Walk(folder);
    return walk.TakeFiles();
}

}  // namespace source

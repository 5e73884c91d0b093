#include "source/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "source/folder_root.h"
#include "source/folder_scan.h"
#include "source/long_path.h"

namespace source {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

enum class Kind { File, Folder, LinkOutside };

struct Entry {
    std::string name;
    Kind kind;
    std::string place;  // in the searched folder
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

std::string Join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

// The file systems the kernel makes up from its own state; none holds a user's files.
constexpr std::string_view kPseudoFileSystems[] = {
    "proc",   "sysfs",     "devtmpfs",    "devpts",    "securityfs", "cgroup",   "cgroup2",
    "pstore", "efivarfs",  "bpf",         "debugfs",   "tracefs",    "configfs", "fusectl",
    "mqueue", "hugetlbfs", "binfmt_misc", "selinuxfs", "rpc_pipefs", "nsfs"};

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0; start < line.size();) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

std::optional<dev_t> DeviceOf(std::string_view majorMinor)
{
    const std::size_t colon = majorMinor.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const char* const first = majorMinor.data();
    const char* const last = first + majorMinor.size();
    unsigned majorNumber = 0;
    unsigned minorNumber = 0;
    const std::from_chars_result majorRead = std::from_chars(first, first + colon, majorNumber);
    const std::from_chars_result minorRead = std::from_chars(first + colon + 1, last, minorNumber);
    if (majorRead.ec != std::errc() || majorRead.ptr != first + colon ||
        minorRead.ec != std::errc() || minorRead.ptr != last)
        return std::nullopt;
    return makedev(majorNumber, minorNumber);
}

// A line is "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE OPTIONS".
bool IsSystemMount(const std::vector<std::string_view>& fields)
{
    const auto separator = std::find(fields.begin() + 6, fields.end(), "-");
    if (separator == fields.end() || separator + 1 == fields.end()) return false;
    const std::string_view type = *(separator + 1);
    if (std::find(std::begin(kPseudoFileSystems), std::end(kPseudoFileSystems), type) !=
        std::end(kPseudoFileSystems))
        return true;
    return type == "tmpfs" && fields[4] == "/dev";
}

}  // namespace

std::vector<dev_t> SystemDevicesIn(std::string_view mountinfo)
{
    std::vector<dev_t> devices;
    for (std::size_t start = 0; start < mountinfo.size();) {
        const std::size_t end = std::min(mountinfo.find('\n', start), mountinfo.size());
        const std::vector<std::string_view> fields = Fields(mountinfo.substr(start, end - start));
        start = end + 1;
        if (fields.size() < 7 || !IsSystemMount(fields)) continue;
        const std::optional<dev_t> device = DeviceOf(fields[2]);
        if (device && std::find(devices.begin(), devices.end(), *device) == devices.end())
            devices.push_back(*device);
    }
    return devices;
}

std::vector<dev_t> MountedSystemDevices()
{
    std::ifstream table("/proc/self/mountinfo");
    return SystemDevicesIn(std::string(std::istreambuf_iterator<char>(table), {}));
}

namespace {

class FolderWalk {
public:
    FolderWalk(const std::string& folder, std::string_view mask, bool recursive, const FileFound& found,
               std::stop_token stop, const std::vector<dev_t>& systemDevices)
        : mask_(mask), recursive_(recursive), found_(found), stop_(std::move(stop)),
          systemDevices_(systemDevices)
    {
        if (char* real = ::realpath(folder.c_str(), nullptr)) {
            realFolder_ = real;
            std::free(real);
        }
    }

    // place: where folder lies in the searched one.
    void Walk(const std::string& folder, const std::string& place)
    {
        Listing listing;
        if (!ReadListing(folder, place, listing) || IsBeingWalked(listing.id) || IsSystemFolder(listing.id))
            return;
        ancestors_.push_back(listing.id);
        for (Entry& entry : listing.entries) {
            if (stop_.stop_requested()) break;
            std::string path = Join(folder, entry.name);
            if (entry.kind == Kind::Folder) Walk(path, entry.place);
            else found_({std::move(path), std::move(entry.place), entry.kind == Kind::LinkOutside});
        }
        ancestors_.pop_back();
    }

private:
    // Entries are told apart while their folder is open, relative to it, so that no path of the
    // tree is ever used whole but the folder's own.
    bool ReadListing(const std::string& folder, const std::string& place, Listing& listing)
    {
        base::UniqueFd descriptor = OpenAnyLength(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!descriptor.IsOpen()) return false;
        const DirHandle dir(::fdopendir(descriptor.Get()));
        if (!dir) return false;
        descriptor.Release();
        struct stat status {};
        if (::fstat(::dirfd(dir.get()), &status) != 0) return false;
        listing.id = {status.st_dev, status.st_ino};
        while (const dirent* entry = ::readdir(dir.get())) {
            if (IsDotOrDotDot(entry->d_name)) continue;
            std::string inside = place.empty() ? entry->d_name : place + "/" + entry->d_name;
            if (const std::optional<Kind> kind = KindOf(::dirfd(dir.get()), *entry, inside))
                listing.entries.push_back({entry->d_name, *kind, std::move(inside)});
        }
        return true;
    }

    // Nothing for an entry the walk passes over: a file the mask does not take, or a folder
    // without sub-folders searched. A link to a folder counts as a folder; a dangling link as a
    // file. place: where the entry lies, becomes where a link inside leads.
    std::optional<Kind> KindOf(int folder, const dirent& entry, std::string& place) const
    {
        const bool matches = MatchesFileMask(entry.d_name, mask_);
        if (!matches && !recursive_) return std::nullopt;
        unsigned char type = entry.d_type;
        struct stat status {};
        if (type == DT_UNKNOWN && ::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISLNK(status.st_mode) ? DT_LNK : S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
        if (type == DT_DIR) return recursive_ ? std::optional(Kind::Folder) : std::nullopt;
        if (type != DT_LNK) return matches ? std::optional(Kind::File) : std::nullopt;
        const bool resolved = ::fstatat(folder, entry.d_name, &status, 0) == 0;
        // A link to a folder outside the searched one would bring in what the user never chose,
        // up to the whole file system for a link to /.
        const bool folderLink = resolved && S_ISDIR(status.st_mode);
        if (folderLink ? !recursive_ : !matches) return std::nullopt;
        // One whose place cannot be told is taken for outside.
        const std::optional<std::string> inside =
            resolved ? PlaceWithin(realFolder_, folder, entry.d_name) : std::nullopt;
        if (inside) place = *inside;
        if (folderLink) return inside ? std::optional(Kind::Folder) : std::nullopt;
        if (resolved && S_ISREG(status.st_mode) && !inside) {
            place.clear();
            return Kind::LinkOutside;
        }
        return Kind::File;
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
    const FileFound& found_;
    std::stop_token stop_;
    std::vector<dev_t> systemDevices_;
    std::string realFolder_;
    std::vector<FolderId> ancestors_;
};

}  // namespace

void WalkFolder(const std::string& folder, std::string_view mask, bool recursive, const FileFound& found,
                std::stop_token stop, const std::vector<dev_t>& systemDevices)
{
    FolderWalk walk(folder, mask, recursive, found, std::move(stop), systemDevices);
    walk.Walk(folder, "");
}

}  // namespace source

#pragma once
// The walk behind ListSourceFiles, after its argument tests have passed.

#include <sys/types.h>

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace source {

// The reason a listed link is not served: what it names lies outside the searched folder, where an
// unpacked archive's link to ~/.ssh/id_rsa or /etc/shadow would point.
inline constexpr std::string_view kLinkOutsideFolder = "link outside the searched folder";

struct ListedFile {
    std::string Path;
    // Where it really lies in the searched folder (links it goes through resolved), for
    // FolderRoot::Open; "" for a link outside.
    std::string Place;
    // A link to a regular file outside the searched folder: listed so that it can be reported,
    // never to be served.
    bool LinksOutside = false;
};

// The devices of the system's own file systems in the text of a /proc/PID/mountinfo: the kernel's
// pseudo file systems (proc, sysfs, devtmpfs, devpts and their kin) wherever they are mounted, and
// a tmpfs mounted at /dev, as a container's device folder is. Told by what is mounted, never by
// the device of a path: an unmounted /sys is a plain folder of the root file system. Any thread.
std::vector<dev_t> SystemDevicesIn(std::string_view mountinfo);

// SystemDevicesIn this process's mount table; none when /proc is not mounted. Any thread.
std::vector<dev_t> MountedSystemDevices();

// Each file found, as it is found: a large tree's listing is never held whole.
using FileFound = std::function<void(ListedFile)>;

// Each matching file of folder to found, in the file system's own order; when recursive, each
// sub-folder's files stand where its entry falls. A folder that cannot be listed contributes
// nothing, and so do the folders on systemDevices (the system's /proc, /sys and /dev, which hold no
// mail and never end). Paths of PATH_MAX bytes or more are listed too (source::OpenAnyLength opens
// them). Once stop is requested the walk ends at the next entry. Any thread; found runs on it.
void WalkFolder(const std::string& folder, std::string_view mask, bool recursive, const FileFound& found,
                std::stop_token stop = {}, const std::vector<dev_t>& systemDevices = MountedSystemDevices());

}  // namespace source

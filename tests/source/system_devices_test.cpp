// The walk passes over the system's own file systems, told by what is mounted: where /sys (or
// /proc) is not mounted its name is a plain folder of the root file system, and nothing there is
// skipped.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "source/folder_walk.h"
#include "tests/source/child_process.h"
#include "tests/source/fs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

// Written as the third field of a mountinfo line, so that a device can be compared with the tables
// below and also be put into one.
std::string MajorMinor(dev_t device)
{
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

Strings MajorMinors(const std::vector<dev_t>& devices)
{
    Strings texts;
    for (const dev_t device : devices) texts.push_back(MajorMinor(device));
    return texts;
}

// Throws instead of returning 0, which could pass for a real device and hide a mistake in the
// set-up.
dev_t DeviceOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path);
    return status.st_dev;
}

// The sorted paths of the *.EML files a recursive walk of folder finds.
Strings PathsOf(const std::string& folder,
                const std::vector<dev_t>& systemDevices = source::MountedSystemDevices())
{
    Strings paths;
    // Keeps just the path of each file reported; it is moved out, as the callback receives the
    // file by value.
    const auto found = [&paths](source::ListedFile file) { paths.push_back(std::move(file.Path)); };
    source::WalkFolder(folder, "*.EML", true, found, {}, systemDevices);
    // A folder walk gives no useful order of its own, so the paths are sorted to compare them with
    // a fixed list.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// One mount table as the kernel would write it, and the devices expected from it as "major:minor"
// texts.
struct MountTableCase {
    const char* name;
    const char* mountinfo;
    Strings devices;  // in the order of the table
};

// In a line such as "26 32 0:24 / /proc rw,relatime - proc proc rw" the third field is the device,
// the fifth the mount point, and the first word after the lone dash the file system type. The type
// alone does not decide: a tmpfs counts when mounted at /dev itself (0:52) but not at /dev/shm,
// /tmp or /sys/fs/cgroup. The mount point alone does not either: an ext4 folder bound at /sys is
// left out. In the row of bad lines the last one has no line end and still counts.
const MountTableCase kMountTables[] = {
    {"a desktop's table: the pseudo file systems, not the disk, /dev/shm or a tmpfs below /sys",
     "26 32 0:24 / /proc rw,relatime - proc proc rw\n"
     "27 32 0:25 / /sys rw,relatime - sysfs sysfs rw\n"
     "28 32 0:9 / /dev rw,relatime - devtmpfs devtmpfs rw,size=12330296k,mode=755\n"
     "30 28 0:27 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
     "31 28 0:28 / /dev/pts rw,relatime - devpts devpts rw,mode=600,ptmxmode=000\n"
     "32 2 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
     "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
     "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"
     "47 26 0:43 / /proc/sys/fs/binfmt_misc rw,relatime - binfmt_misc binfmt_misc rw\n"
     "48 32 0:44 / /tmp rw,nosuid,nodev - tmpfs tmpfs rw\n",
     {"0:24", "0:25", "0:9", "0:28", "0:42", "0:43"}},
    {"a chroot without /sys: the root file system is not among them",
     "60 59 254:1 /srv/chroot / rw,relatime - ext4 /dev/vdb rw\n"
     "61 60 0:24 / /proc rw,relatime - proc proc rw\n"
     "62 60 0:9 / /dev rw,relatime - devtmpfs udev rw,mode=755\n"
     "63 62 0:28 / /dev/pts rw,relatime - devpts devpts rw\n",
     {"0:24", "0:9", "0:28"}},
    {"a container: its /dev is a tmpfs, its /tmp is an ordinary one",
     "500 400 0:50 / / rw,relatime master:1 - overlay overlay "
     "rw,lowerdir=/l,upperdir=/u,workdir=/w\n"
     "501 500 0:51 / /proc rw,nosuid,nodev,noexec,relatime - proc proc rw\n"
     "502 500 0:52 / /dev rw,nosuid - tmpfs tmpfs rw,size=65536k,mode=755\n"
     "503 502 0:53 / /dev/pts rw,nosuid,noexec,relatime - devpts devpts rw,gid=5,mode=620\n"
     "504 502 0:54 / /dev/mqueue rw,nosuid,nodev,noexec,relatime - mqueue mqueue rw\n"
     "505 500 0:55 / /tmp rw,nosuid,nodev - tmpfs tmpfs rw\n"
     "506 502 0:56 / /dev/shm rw,nosuid,nodev,noexec,relatime - tmpfs shm rw,size=65536k\n",
     {"0:51", "0:52", "0:53", "0:54"}},
    {"optional fields before the separator; a device listed twice is taken once",
     "26 32 0:24 / /proc rw,relatime shared:12 master:3 - proc proc rw\n"
     "70 32 0:24 / /var/chroot/proc rw,relatime shared:12 - proc proc rw\n",
     {"0:24"}},
    {"a disk's folder bound at /sys or /dev, and a mount point with an escaped space, are not",
     "32 2 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
     "80 32 254:0 /var/empty /sys rw,relatime - ext4 /dev/vda rw\n"
     "81 32 254:0 /var/devices /dev rw,relatime - ext4 /dev/vda rw\n"
     "82 32 8:17 / /media/my\\040disk rw,relatime - vfat /dev/sdb1 rw\n",
     {}},
    {"lines that do not parse are passed over",
     "\n"
     "26 32 0:24 / /proc rw\n"
     "27 32 0:25 / /sys rw - \n"
     "28 32 x:9 / /dev rw - devtmpfs devtmpfs rw\n"
     "29 32 0:9z / /dev rw - devtmpfs devtmpfs rw\n"
     "30 32 0: / /dev rw - devtmpfs devtmpfs rw\n"
     "31 28 0:28 / /dev/pts rw - devpts devpts rw",
     {"0:28"}},
    {"no table (no /proc): nothing", "", {}},
};

// Works on text alone, so it gives the same result on any machine, whatever is mounted there.
TEST(SystemDevicesTest, AreThePseudoFileSystemsOfTheMountTable)
{
    for (const MountTableCase& table : kMountTables) {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(MajorMinors(source::SystemDevicesIn(table.mountinfo)), table.devices);
    }
}

// The folder walked stands for the root file system and holds a plain "sys" folder, as where /sys
// is not mounted.
TEST(SystemDevicesTest, AFolderOnTheRootFileSystemIsWalkedUnlessItsDeviceIsTheSystems)
{
    const testsupport::TempDir root;
    root.Write("sys/inbox/a.eml", "Subject: a\r\n\r\n");
    root.Write("b.eml", "Subject: b\r\n\r\n");
    // The real device numbers are put into made-up tables, because the walk compares them with
    // what stat reports for the folders it meets.
    const std::string rootDevice = MajorMinor(DeviceOf(root.Path().string()));
    const std::string procDevice = MajorMinor(DeviceOf("/proc"));
    struct Case {
        const char* name;
        std::string mountinfo;
        Strings listed;
    };
    // The first table lists the folder's device as an ordinary ext4 root, so the file below "sys"
    // is found in spite of that name. The second lists the same device as sysfs, and then even the
    // folder the walk starts from yields nothing.
    const Case cases[] = {
        {"/sys not mounted",
         "1 0 " + rootDevice + " / / rw - ext4 /dev/vda rw\n2 1 " + procDevice +
             " / /proc rw - proc proc rw\n",
         {(root.Path() / "b.eml").string(), (root.Path() / "sys/inbox/a.eml").string()}},
        {"the folder's own device mounted as sysfs",
         "2 1 " + rootDevice + " / /sys rw - sysfs sysfs rw\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathsOf(root.Path().string(), source::SystemDevicesIn(c.mountinfo)), c.listed);
    }
}

// For real: a child process in a mount namespace of its own changes its root to a folder whose
// "sys" and "dev" are plain folders, with or without a proc file system mounted at its "proc".
TEST(SystemDevicesTest, ARootWithoutSysMountedIsWalkedWhole)
{
    // Without /proc there is no mount table to read, so the second round checks that an unreadable
    // table leads to nothing being skipped.
    for (const bool withProc : {true, false}) {
        SCOPED_TRACE(withProc ? "/proc mounted" : "/proc not mounted either");
        const testsupport::TempDir root;
        root.Write("sys/a.eml", "Subject: a\r\n\r\n");
        root.Write("dev/b.eml", "Subject: b\r\n\r\n");
        root.Write("mail/c.eml", "Subject: c\r\n\r\n");
        // Made in both rounds: a mount needs an existing folder, and without the mount it is one
        // more plain, empty folder.
        sourcetest::MakeFolder(root.Path() / "proc");
        const std::string top = root.Path().string();
        // The first function prepares the child and the second reports from it. The steps are
        // joined by &&, so the first that fails stops the rest. The namespace must come before the
        // mounts, and proc must be mounted before chroot, while its path from the old root still
        // works.
        const auto listed = sourcetest::RunInChild(
            [&] {
                // Private, so that nothing mounted here shows outside the child.
                return ::unshare(CLONE_NEWNS) == 0 &&
                       ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       (!withProc ||
                        ::mount("proc", (top + "/proc").c_str(), "proc", 0, nullptr) == 0) &&
                       ::chroot(top.c_str()) == 0 && ::chdir("/") == 0;
            },
            [] {
                // The default argument of PathsOf is evaluated at this call, in the child and
                // after chroot, so the mount table is the one seen from the new root.
                Strings paths = PathsOf("/");
                // Added after the paths were sorted, so it stays the last entry. It proves that
                // the round with proc really had devices to skip and the other had none.
                paths.push_back(MajorMinors(source::MountedSystemDevices()).empty()
                                    ? "no system devices"
                                    : "system devices");
                return paths;
            });
        // Changing mounts needs privileges that an ordinary user may lack. The skip returns from
        // the whole test, so the second round does not run either.
        if (!listed) GTEST_SKIP() << "cannot make a mount namespace here (needs root)";
        // The paths begin at "/", as the child's root is the temporary folder. The files in "dev"
        // and "sys" are listed in both rounds.
        EXPECT_EQ(*listed, (Strings{"/dev/b.eml", "/mail/c.eml", "/sys/a.eml",
                                    withProc ? "system devices" : "no system devices"}));
    }
}

}  // namespace

#pragma once
// The searched folder as the one place files are read from: every file is opened beneath its
// descriptor by the path it really has inside it, so that no link, however it is swapped in, can
// make the bridge read a byte from outside. Any thread.

#include <memory>
#include <optional>
#include <string>

#include "base/unique_fd.h"

namespace source {

class FolderRoot {
public:
    // Opens the folder (links followed); when it cannot be, every Open fails for the same reason.
    explicit FolderRoot(const std::string& folder);

    // The folder as it was given.
    const std::string& Folder() const { return folder_; }
    // The path of place as shown: beneath the folder as it was given.
    std::string PathOf(const std::string& place) const;

    // The file at place (a relative path with no "..", "" for the folder itself) opened with the
    // flags of open(2), never outside the folder: a link leading out, or one that a search through
    // openat2 cannot tell apart, fails it with EXDEV or ELOOP. Not open, with errno set, when it
    // cannot be opened.
    base::UniqueFd Open(const std::string& place, int flags) const;

    // Where what name in the open folder names (links followed) really lies inside this folder;
    // nothing when it lies outside or its place cannot be told.
    std::optional<std::string> PlaceOf(int folder, const std::string& name) const;

private:
    std::string folder_;
    base::UniqueFd descriptor_;
    int openError_ = 0;
    std::string realPath_;
};

// Where a file lies: its folder root and its real path inside it.
struct FilePlace {
    std::shared_ptr<const FolderRoot> Root;
    std::string Place;

    // A file taken on its own, beneath its own folder (the place of a file that was not searched
    // for).
    static FilePlace Alone(const std::string& path);
    // The folders above the file below the root, joined with '/'; empty for a file at the top.
    std::string FolderPath() const;
};

// Where a file or folder opened in a folder whose real path is realFolder really lies inside it;
// nothing outside it or when the system cannot say (no /proc, or a path too long to tell).
std::optional<std::string> PlaceWithin(const std::string& realFolder, int folder, const std::string& name);

}  // namespace source

/*
 * Creates a uniquely named folder, fills it on request and removes the tree in the destructor.
 * Removal first restores the owner's permissions from the top down, and ignores errors because a
 * destructor must not throw.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "mailferry-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name only afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

namespace {

// Tests may leave folders without permissions behind; open each up before descending into it.
void MakeRemovable(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (std::filesystem::directory_iterator it(folder, ignored), end; it != end;
         it.increment(ignored)) {
        // is_directory follows links, so without the symlink test this would change permissions
        // outside the folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) MakeRemovable(it->path());
    }
}

}  // namespace

TempDir::~TempDir()
{
    MakeRemovable(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& relative, std::string_view bytes) const
{
    // relative must not start with "/", since an absolute right side replaces path_ entirely.
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

}  // namespace testsupport

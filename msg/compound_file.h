#pragma once
// Storages and streams of a compound file (the container an Outlook .msg file is) read straight
// from the bytes in memory: header, allocation tables, mini stream and directory, each bound
// checked. Any thread; a Storage and what it hands out may serve one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msg {

class CompoundFile;

class Storage {
public:
    // The root storage of a compound file over bytes, which must outlive it and all it hands out.
    // Throws ReadError with the reason the bytes are not a readable compound file.
    static Storage OpenRoot(std::string_view bytes);

    // The child storage called name, or nothing.
    std::optional<Storage> ChildStorage(std::string_view name) const;
    // The bytes of the child stream called name, or nothing; throws ReadError when it is listed
    // but cannot be read.
    std::optional<std::string> ChildStream(std::string_view name) const;
    // The bytes of the child stream called name where they lie in the file, when they lie there
    // in one piece (a large stream mostly does); else nothing. Throws ReadError as ChildStream.
    std::optional<std::string_view> ChildStreamInPlace(std::string_view name) const;
    // The child storages whose names start with prefix, in the order of their names.
    std::vector<Storage> ChildStorages(std::string_view prefix) const;

private:
    Storage(std::shared_ptr<const CompoundFile> file, std::uint32_t entry)
        : file_(std::move(file)), entry_(entry) {}

    std::shared_ptr<const CompoundFile> file_;
    std::uint32_t entry_;  // this storage's directory entry
};

}  // namespace msg

#pragma once
// Storages and streams of a compound file held in memory, read through libgsf. Any thread; one
// Storage and what it hands out serve one thread at a time.

#include <gsf/gsf.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msg/gobject_ptr.h"

namespace msg {

class Storage {
public:
    // The root storage of a compound file over bytes, which must outlive it and all it hands out.
    // Throws ReadError with the reason the bytes are not a readable compound file.
    static Storage OpenRoot(std::string_view bytes);

    // The child storage or stream called name, or nothing; throws ReadError when it is listed but
    // cannot be opened.
    std::optional<Storage> ChildStorage(const std::string& name) const;
    GObjectPtr<GsfInput> ChildStream(const std::string& name) const;
    std::vector<std::string> ChildNames() const;

    // The most any stream in this file can hold: the file's size.
    std::size_t SizeLimit() const { return sizeLimit_; }

private:
    GObjectPtr<GsfInput> Child(const std::string& name) const;

    Storage(GObjectPtr<GsfInfile> infile, std::size_t sizeLimit)
        : infile_(std::move(infile)), sizeLimit_(sizeLimit) {}

    GObjectPtr<GsfInfile> infile_;
    std::size_t sizeLimit_;
};

// The whole stream, read from its start; throws ReadError when it cannot be read or claims to be
// larger than limit.
std::string ReadStream(GsfInput* stream, std::size_t limit);

}  // namespace msg

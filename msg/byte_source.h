#pragma once
// Bytes that can be read from any offset: a binary property (an attachment's data) handed out by
// whatever holds the message, read piece by piece as it is encoded so that a large attachment kept
// in a file is never held whole. Any thread; one source serves one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace msg {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t Size() = 0;
    // count bytes from offset, all inside Size(); false when they cannot be read.
    virtual bool ReadAt(std::int64_t offset, char* buffer, std::size_t count) = 0;
    // All the bytes, when they are in memory already; else nothing, and they are read in pieces.
    virtual std::optional<std::string_view> InMemory() const { return std::nullopt; }
};

// Bytes held elsewhere, which must outlive the source.
class BorrowedBytes : public ByteSource {
public:
    explicit BorrowedBytes(std::string_view bytes) : bytes_(bytes) {}

    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    bool ReadAt(std::int64_t offset, char* buffer, std::size_t count) override
    {
        bytes_.copy(buffer, count, static_cast<std::size_t>(offset));
        return true;
    }
    std::optional<std::string_view> InMemory() const override { return bytes_; }

private:
    std::string_view bytes_;
};

namespace detail {
// Comes first among HeldBytes' bases, so that the string is in place before it is viewed.
struct HeldString {
    std::string Held;
};
}  // namespace detail

// Bytes already read whole, held by the source itself and read through a view of them.
class HeldBytes : private detail::HeldString, public BorrowedBytes {
public:
    explicit HeldBytes(std::string bytes) : HeldString{std::move(bytes)}, BorrowedBytes(Held) {}
    // The view points into this object's own string.
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;
};

}  // namespace msg

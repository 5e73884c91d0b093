#pragma once
// A listed file that holds no mail at all (no header field where a message's header would be) is
// served as a short note that says so, with the file attached byte for byte: a client then shows a
// message that tells what the file was instead of a blank one, and nothing is lost.

#include <cstdint>
#include <string>

#include "source/held_message.h"

namespace delivery {

// The largest file served as a note. The note is built in memory, the file and its base64 at
// once, on each of the check's threads; a larger file goes as it stands, with a warning.
inline constexpr std::int64_t kLargestNotMailNote = 64 * 1024 * 1024;

class NotMailMessageSource : public source::HeldMessageSource {
public:
    // path: as listed; place: where it is read from.
    NotMailMessageSource(std::string path, source::FilePlace place)
        : HeldMessageSource(std::move(place)), path_(std::move(path))
    {
    }

    // Reads the whole file: the note holds it, base64 encoded.
    std::shared_ptr<const source::BuiltMessage> Build(std::size_t inMemoryLimit) const override;
    const std::string& Path() const override { return path_; }

private:
    std::string path_;
};

// Whether a message beginning with start holds a header field: a line "Name: value" before its
// first empty line. Any thread.
bool HasHeaderField(std::string_view start);

}  // namespace delivery

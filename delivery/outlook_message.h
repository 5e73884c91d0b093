#pragma once
// The Outlook message kind: a .msg file, served as the MIME message it holds. A file that cannot
// be read as one is served as a short note with the original attached, so nothing is lost.

#include <string>

#include "source/held_message.h"

namespace delivery {

class OutlookMessageSource : public source::HeldMessageSource {
public:
    OutlookMessageSource(std::string path, source::FilePlace place)
        : HeldMessageSource(std::move(place)), path_(std::move(path))
    {
    }

    // Reads and converts the whole file: a conversion holds the file and its message at once. A
    // message larger than inMemoryLimit is then kept in a temporary file.
    std::shared_ptr<const source::BuiltMessage> Build(std::size_t inMemoryLimit) const override;
    const std::string& Path() const override { return path_; }
    std::optional<source::KeptMarks> Marks(const source::MessageIdentity& checked) const override;

private:
    std::string path_;
};

}  // namespace delivery

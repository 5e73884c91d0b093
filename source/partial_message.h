#pragma once
// Apple Mail's partial message kind: NNN.partial.emlx served with the attachments that Apple Mail
// keeps apart put back into their parts. The message is rebuilt whole, with the attachments read
// in pieces.

#include <string>

#include "source/held_message.h"
#include "source/partial_emlx.h"

namespace source {

class PartialMessageSource : public HeldMessageSource {
public:
    PartialMessageSource(std::string path, FilePlace place, AttachmentsFolder attachments)
        : HeldMessageSource(std::move(place)), path_(std::move(path)), attachments_(std::move(attachments))
    {
    }

    // The message file is read whole (its large bodies are the attachments); one larger than
    // kBuiltInMemory is not rebuilt.
    std::shared_ptr<const BuiltMessage> Build(std::size_t inMemoryLimit) const override;
    const std::string& Path() const override { return path_; }

private:
    std::string path_;
    AttachmentsFolder attachments_;
};

}  // namespace source

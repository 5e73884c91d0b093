#pragma once
// Apple Mail's partial message kind: NNN.partial.emlx served with the attachments that Apple Mail
// keeps apart put back into their parts. The message is rebuilt whole, as the attachments are read
// whole.

#include <string>

#include "source/held_message.h"

namespace source {

class PartialMessageSource : public HeldMessageSource {
public:
    PartialMessageSource(std::string path, std::string attachmentsFolder)
        : path_(std::move(path)), attachmentsFolder_(std::move(attachmentsFolder))
    {
    }

    std::shared_ptr<const BuiltMessage> Build() const override;
    const std::string& Path() const override { return path_; }

private:
    std::string path_;
    std::string attachmentsFolder_;
};

}  // namespace source

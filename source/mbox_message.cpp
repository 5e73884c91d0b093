#include "source/mbox_message.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "source/mbox_unquote.h"
#include "source/message_file.h"

namespace source {
namespace {

class MboxMessageReader : public MessageReader {
public:
    MboxMessageReader(const MboxFile& file, MboxMessage place)
        : file_(file.Path), place_(place), crLineEnds_(file.CrLineEnds)
    {
    }

    bool ReadPiece(std::string& out) override
    {
        const std::size_t before = out.size();
        while (!ended_ && out.size() == before) Step(out);
        return out.size() > before;
    }

    FileStamp Stamp() const override { return file_.Stamp(); }

private:
    void Step(std::string& out)
    {
        const std::uint64_t left = place_.Length - read_;
        if (left == 0) {
            unquote_.Finish(out);
            ended_ = true;
            return;
        }
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, kMessagePiece));
        // Sized once for the message, and left unfilled: every byte used is read into it first.
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(wanted);
        const std::size_t filled = file_.ReadAt(place_.Offset + read_, {buffer_.get(), wanted});
        // A file cut short since it was listed ends the message where the file ends.
        read_ = filled == 0 ? place_.Length : read_ + filled;
        if (crLineEnds_) std::replace(buffer_.get(), buffer_.get() + filled, '\r', '\n');
        unquote_.Feed({buffer_.get(), filled}, out);
    }

    MessageFile file_;
    MboxMessage place_;
    bool crLineEnds_;
    std::uint64_t read_ = 0;
    std::unique_ptr<char[]> buffer_;
    MboxUnquoter unquote_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<MessageReader> MboxMessageSource::Open() const
{
    return std::make_unique<MboxMessageReader>(*file_, place_);
}

std::string MboxMessageSource::Label() const
{
    return file_->Path + " \u2014 message " + std::to_string(number_);
}

std::string MboxMessageSource::PlaceInFile() const
{
    return std::to_string(place_.Offset) + "+" + std::to_string(place_.Length);
}

}  // namespace source

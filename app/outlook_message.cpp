#include "app/outlook_message.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "msg/convert.h"
#include "source/message_file.h"

namespace app {
namespace {

std::string WholeFile(const source::MessageFile& file)
{
    std::string bytes(file.Size(), '\0');
    bytes.resize(file.ReadAt(0, bytes));
    return bytes;
}

// The converted message, handed out in pieces like a file's.
class ConvertedMessageReader : public source::MessageReader {
public:
    explicit ConvertedMessageReader(const std::string& path) : file_(path)
    {
        msg::Conversion conversion =
            msg::ConvertMsg(WholeFile(file_), std::filesystem::path(path).filename().string());
        mime_ = std::move(conversion.Mime);
        problem_ = std::move(conversion.Problem);
    }

    bool ReadPiece(std::string& out) override
    {
        if (position_ >= mime_.size()) return false;
        const std::size_t length = std::min(source::kMessagePiece, mime_.size() - position_);
        out.append(mime_, position_, length);
        position_ += length;
        return true;
    }

    source::FileStamp Stamp() const override { return file_.Stamp(); }
    std::string Problem() const override { return problem_; }

private:
    source::MessageFile file_;
    std::string mime_;
    std::string problem_;
    std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<source::MessageReader> OutlookMessageSource::Open() const
{
    return std::make_unique<ConvertedMessageReader>(path_);
}

}  // namespace app

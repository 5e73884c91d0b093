#pragma once
// A message built whole in memory from its file (converted, or with parts put back), handed out
// in pieces like a file's. One thread at a time.

#include <string>

#include "source/message_source.h"

namespace source {

class HeldMessageReader : public MessageReader {
public:
    HeldMessageReader(FileStamp stamp, std::string message, std::string problem)
        : stamp_(stamp), message_(std::move(message)), problem_(std::move(problem))
    {
    }

    bool ReadPiece(std::string& out) override;
    FileStamp Stamp() const override { return stamp_; }
    std::string Problem() const override { return problem_; }

private:
    FileStamp stamp_;
    std::string message_;
    std::string problem_;
    std::size_t position_ = 0;
};

}  // namespace source

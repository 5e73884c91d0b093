#pragma once
// The process log written to a stream as it grows (standard output, for the headless mode): each
// operation's text goes out at once, with the log's CR LF line ends as LF, the line end of the
// system's own tools. A stream cannot take back what it printed: a replaced log's new text
// follows the old.

#include <cstdio>

#include "bridge/log_writer.h"

namespace app {

class StreamLog : public LogWriter {
public:
    // stream must outlive this object. Its owner's thread only.
    explicit StreamLog(std::FILE* stream) : stream_(stream) {}
    // A CR held back in case an LF followed it goes out.
    ~StreamLog() override;
    StreamLog(const StreamLog&) = delete;
    StreamLog& operator=(const StreamLog&) = delete;

private:
    void Appended(const QString& text) override;
    void Replaced(const QString& text) override;

    std::FILE* stream_;
    bool carriageReturnHeld_ = false;  // the text so far ended in CR, not yet written
};

}  // namespace app

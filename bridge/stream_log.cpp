#include "bridge/stream_log.h"

#include <QByteArray>

namespace app {

StreamLog::~StreamLog()
{
    if (carriageReturnHeld_) std::fputc('\r', stream_);
    std::fflush(stream_);
}

void StreamLog::Appended(const QString& text)
{
    // A CR LF may be split over two operations: a final CR waits for the next text.
    QByteArray out = text.toUtf8();
    if (carriageReturnHeld_) out.prepend('\r');
    carriageReturnHeld_ = out.endsWith('\r');
    if (carriageReturnHeld_) out.chop(1);
    out.replace("\r\n", "\n");
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stream_);
    std::fflush(stream_);
}

void StreamLog::Replaced(const QString& text)
{
    if (!text.isEmpty()) Appended(text);
}

}  // namespace app

/*
 * Chooses the line breaks around added text from the log's last two characters, then passes the
 * result to the derived class.
 */
#include "bridge/log_writer.h"

namespace app {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

void LogWriter::AddLine(const QString& text)
{
    if (empty_ || tail_ == kLineBreak)
        AppendText(text + kLineBreak);
    else if (text.isEmpty())
        AppendText(kLineBreak + kLineBreak);
    else
        AppendText(kLineBreak + text);
}

void LogWriter::AppendText(const QString& text)
{
    if (text.isEmpty()) return;
    empty_ = false;
    // Joining first recognises a CR LF split over two appends: "\r", then "\n".
    tail_ = (tail_ + text.right(2)).right(2);
    Appended(text);
}

void LogWriter::ReplaceText(const QString& text)
{
    empty_ = text.isEmpty();
    tail_ = text.right(2);
    Replaced(text);
}

}  // namespace app

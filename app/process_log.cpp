#include "app/process_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace app {

ProcessLog::ProcessLog(QPlainTextEdit& view) : view_(view) {}

void ProcessLog::Appended(const QString& text)
{
    // The view turns a CR LF into one break; a CR LF split over two writes must stay one break.
    const bool completesLineBreak = text_.endsWith(u'\r') && text.startsWith(u'\n');
    text_ += text;
    const QString shown = completesLineBreak ? text.mid(1) : text;
    // Follow the end only when the reader is already there, so scrolling back to read stays put.
    QScrollBar& scrollBar = *view_.verticalScrollBar();
    const bool atEnd = scrollBar.value() == scrollBar.maximum();
    QTextCursor end(view_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    if (atEnd) scrollBar.setValue(scrollBar.maximum());
}

void ProcessLog::Replaced(const QString& text)
{
    text_ = text;
    view_.setPlainText(text);
}

}  // namespace app

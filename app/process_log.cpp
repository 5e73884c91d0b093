#include "app/process_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace app {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

ProcessLog::ProcessLog(QPlainTextEdit& view) : view_(view) {}

void ProcessLog::AddLine(const QString& text)
{
    if (text_.isEmpty() || text_.endsWith(kLineBreak))
        AppendText(text + kLineBreak);
    else if (text.isEmpty())
        AppendText(kLineBreak + kLineBreak);
    else
        AppendText(kLineBreak + text);
}

void ProcessLog::AppendText(const QString& text)
{
    if (text.isEmpty()) return;
    // The view turns a CR LF into one break; a CR LF split over two writes must stay one break.
    const bool completesLineBreak = text_.endsWith(u'\r') && text.startsWith(u'\n');
    text_ += text;
    ShowAppended(completesLineBreak ? text.mid(1) : text);
}

void ProcessLog::ReplaceText(const QString& text)
{
    text_ = text;
    view_.setPlainText(text);
}

void ProcessLog::ShowAppended(const QString& appended)
{
    // Follow the end only when the reader is already there, so scrolling back to read stays put.
    QScrollBar& scrollBar = *view_.verticalScrollBar();
    const bool atEnd = scrollBar.value() == scrollBar.maximum();
    QTextCursor end(view_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(appended);
    if (atEnd) scrollBar.setValue(scrollBar.maximum());
}

}  // namespace app

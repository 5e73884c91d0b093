#include "gui/process_log.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <stdexcept>

namespace app {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

bool IsLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

void CopyFile(const QString& from, QSaveFile& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read \"" + from.toStdString() + "\": " +
                                 source.errorString().toStdString());
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            throw std::runtime_error(source.errorString().toStdString());
        to.write(chunk);
    }
}

}  // namespace

ProcessLog::ProcessLog(QPlainTextEdit& view, QString runFileFolder)
    : view_(view), runFile_(std::move(runFileFolder))
{
    // Nobody undoes a read-only log; the undo history would hold every line once more.
    view_.document()->setUndoRedoEnabled(false);
    showTimer_.setSingleShot(true);
    QObject::connect(&showTimer_, &QTimer::timeout, [this] { ShowQueued(); });
    sinceShown_.start();
}

void ProcessLog::Appended(const QString& text)
{
    Keep(text);
    runFile_.Write(text);
    QueueShown(text);
    ScheduleShow();
}

void ProcessLog::Replaced(const QString& text)
{
    text_.clear();
    Keep(text);
    runFile_.EndRun();
    runFile_.Write(text);
    showTimer_.stop();
    queued_.clear();
    queuedLines_ = 0;
    droppedQueuedLines_ = 0;
    shownEndsInCr_ = false;
    lastLineLength_ = 0;
    droppedLines_ = 0;
    view_.clear();
    QueueShown(text);
    ShowQueued();
}

void ProcessLog::SaveTo(const QString& path)
{
    runFile_.Flush();
    QSaveFile saved(path);
    if (!saved.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot write \"" + path.toStdString() + "\": " +
                                 saved.errorString().toStdString());
    const QString runFile = runFile_.Path();
    if (runFile.isEmpty()) saved.write(text_.toUtf8());
    else CopyFile(runFile, saved);
    if (!saved.commit())
        throw std::runtime_error("Cannot write \"" + path.toStdString() + "\": " +
                                 saved.errorString().toStdString());
}

void ProcessLog::Keep(const QString& text)
{
    text_ += text;
    if (text_.size() <= kKeptCharacters) return;
    // Cut a quarter more than needed, so that the copy this takes comes once in a while.
    const qsizetype cut = text_.size() - kKeptCharacters * 3 / 4;
    const qsizetype lineStart = text_.indexOf(kLineBreak, cut);
    text_.remove(0, lineStart < 0 ? cut : lineStart + kLineBreak.size());
}

// The view breaks a line at CR LF, at a lone CR and at a lone LF, and goes on to a new line after
// kShownLineLength characters, so that no append re-lays out a long line.
void ProcessLog::QueueShown(const QString& text)
{
    qsizetype i = 0;
    if (shownEndsInCr_ && text.startsWith(u'\n')) i = 1;  // a CR LF split over two appends
    while (i < text.size()) {
        if (IsLineEnd(text[i])) {
            queued_ += u'\n';
            ++queuedLines_;
            lastLineLength_ = 0;
            i += text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
            continue;
        }
        if (lastLineLength_ == kShownLineLength) {
            queued_ += u'\n';
            ++queuedLines_;
            lastLineLength_ = 0;
        }
        qsizetype end = i;
        const qsizetype limit = std::min(text.size(), i + kShownLineLength - lastLineLength_);
        while (end < limit && !IsLineEnd(text[end])) ++end;
        queued_ += QStringView(text).sliced(i, end - i);
        lastLineLength_ += static_cast<int>(end - i);
        i = end;
    }
    shownEndsInCr_ = text.endsWith(u'\r');
    if (queuedLines_ > 2 * kShownLines) DropOldestQueuedLines();
}

// A batch of more lines than the view holds (twenty clients' LIST and UIDL replies) is cut to the
// newest of them before it reaches the view; what the view shows now goes with the cut lines.
void ProcessLog::DropOldestQueuedLines()
{
    const qint64 cutLines = queuedLines_ - kShownLines;
    qsizetype cut = 0;
    for (qint64 found = 0; found < cutLines; ++found) cut = queued_.indexOf(u'\n', cut) + 1;
    queued_.remove(0, cut);
    queuedLines_ = kShownLines;
    droppedQueuedLines_ += cutLines;
}

void ProcessLog::ScheduleShow()
{
    if (showTimer_.isActive()) return;
    const qint64 wait = kShowIntervalMs - sinceShown_.elapsed();
    showTimer_.start(static_cast<int>(std::max<qint64>(0, wait)));
}

void ProcessLog::ShowQueued()
{
    sinceShown_.restart();
    if (queued_.isEmpty()) return;
    if (droppedQueuedLines_ > 0) DropAllShownLines();
    // Follow the end only when the reader is already there, so scrolling back to read stays put.
    QScrollBar& scrollBar = *view_.verticalScrollBar();
    const bool atEnd = scrollBar.value() == scrollBar.maximum();
    QTextCursor end(view_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(queued_);
    queued_.clear();
    queuedLines_ = 0;
    DropOldestShownLines();
    if (atEnd) scrollBar.setValue(scrollBar.maximum());
}

void ProcessLog::DropAllShownLines()
{
    QTextDocument& document = *view_.document();
    // The last line has no break yet; its text went with the first cut line.
    droppedLines_ += document.blockCount() - (droppedLines_ > 0 ? 1 : 0) - 1 + droppedQueuedLines_;
    droppedQueuedLines_ = 0;
    view_.clear();
    QTextCursor(&document).insertText(DroppedLinesText() + u'\n');
}

// Lines go a tenth of the limit at a time, so that a drop comes once in a while.
void ProcessLog::DropOldestShownLines()
{
    QTextDocument& document = *view_.document();
    const int counted = droppedLines_ > 0 ? 1 : 0;
    const int lines = document.blockCount() - counted;
    if (lines <= kShownLines) return;
    const int dropped = lines - kShownLines * 9 / 10;
    QTextCursor oldest(document.findBlockByNumber(counted));
    oldest.setPosition(document.findBlockByNumber(counted + dropped).position(), QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
    droppedLines_ += dropped;
    QTextCursor first(document.firstBlock());
    if (counted) {
        first.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        first.insertText(DroppedLinesText());
    } else {
        first.insertText(DroppedLinesText() + u'\n');
    }
}

QString ProcessLog::DroppedLinesText() const
{
    return QStringLiteral("[%1 earlier lines are not shown; File > Save log… saves the whole log]")
        .arg(QLocale(QLocale::English).toString(droppedLines_));
}

}  // namespace app

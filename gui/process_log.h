#pragma once
// The process log: the text shown in memLog, written only through the log's three operations.
// The exact text, CR LF included, is kept here and, whole, in the run's file (RunLogFile); the
// view shows it with its line breaks, bounded and updated in batches so that a long download
// costs the window little: at most kShownLines lines (the oldest dropped, a first line counting
// them), no line longer than kShownLineLength characters (a longer one goes on over several
// lines), and at most one update every kShowIntervalMs.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "bridge/log_writer.h"
#include "gui/run_log_file.h"

class QPlainTextEdit;

namespace app {

class ProcessLog : public LogWriter {
public:
    static constexpr int kShownLines = 20000;
    static constexpr int kShownLineLength = 2000;
    static constexpr int kShowIntervalMs = 100;
    // Text() keeps at most this many characters, the newest (about the 20,000 lines of the view).
    static constexpr qsizetype kKeptCharacters = 1024 * 1024;

    // view: the read-only edit that shows the log; it must outlive this object. runFileFolder:
    // where each run's complete log goes.
    explicit ProcessLog(QPlainTextEdit& view, QString runFileFolder = RunLogFolder());

    // Window thread only, all of them. ReplaceText begins a new run's file.

    // The log's exact text; beyond kKeptCharacters only its newest part, from a line start where
    // the text has one (the run's file has it all).
    const QString& Text() const { return text_; }
    // Writes the whole log of this run to path: the run's file, or Text() when there is none.
    // Throws std::runtime_error with the reason when path cannot be written.
    void SaveTo(const QString& path);
    // The current run's file, empty when there is none.
    QString RunFilePath() const { return runFile_.Path(); }

private:
    void Appended(const QString& text) override;
    void Replaced(const QString& text) override;
    void Keep(const QString& text);
    void QueueShown(const QString& text);
    void ScheduleShow();
    void ShowQueued();
    void DropOldestQueuedLines();
    void DropAllShownLines();
    void DropOldestShownLines();
    QString DroppedLinesText() const;

    QPlainTextEdit& view_;
    QString text_;
    RunLogFile runFile_;

    QString queued_;           // for the view, its breaks as "\n", not shown yet
    qint64 queuedLines_ = 0;   // breaks in queued_
    qint64 droppedQueuedLines_ = 0;  // breaks cut from the start of queued_
    bool shownEndsInCr_ = false;  // a "\n" that follows is the second half of a CR LF
    int lastLineLength_ = 0;   // characters of the view's last line, queued ones included
    qint64 droppedLines_ = 0;
    QTimer showTimer_;
    QElapsedTimer sinceShown_;
};

}  // namespace app

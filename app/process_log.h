#pragma once
// The process log: the text shown in memLog, written only through its three operations.
// The exact text, CR LF included, is kept here; the view shows it with its line breaks.

#include <QString>

class QPlainTextEdit;

namespace app {

class ProcessLog {
public:
    // view: the read-only edit that shows the log; it must outlive this object.
    explicit ProcessLog(QPlainTextEdit& view);

    // Window thread only, all of them.

    // Puts text on a line of its own at the end: after an empty log or one ending in CR LF,
    // text + CR LF; otherwise CR LF + text, and CR LF twice for an empty text.
    void AddLine(const QString& text);
    // Appends text unchanged, with no line break before or after it.
    void AppendText(const QString& text);
    // The whole log becomes text.
    void ReplaceText(const QString& text);

    const QString& Text() const { return text_; }

private:
    void ShowAppended(const QString& appended);

    QPlainTextEdit& view_;
    QString text_;
};

}  // namespace app

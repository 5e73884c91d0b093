#pragma once
// The process log's three operations and the rule that puts a line on a line of its own, apart
// from where the text goes: the window's log view, or standard output without a display.

#include <QString>

namespace app {

class LogWriter {
public:
    virtual ~LogWriter() = default;

    // The owner's thread only, all of them.

    // Puts text on a line of its own at the end: after an empty log or one ending in CR LF,
    // text + CR LF; otherwise CR LF + text, and CR LF twice for an empty text.
    void AddLine(const QString& text);
    // Appends text unchanged, with no line break before or after it.
    void AppendText(const QString& text);
    // The whole log becomes text.
    void ReplaceText(const QString& text);

protected:
    // text, never empty, now ends the log.
    virtual void Appended(const QString& text) = 0;
    // The log now holds text alone.
    virtual void Replaced(const QString& text) = 0;

private:
    bool empty_ = true;
    QString tail_;  // the log's last two characters: enough to know whether it ends in CR LF
};

}  // namespace app

#pragma once
// The process log: the text shown in memLog, written only through the log's three operations.
// The exact text, CR LF included, is kept here; the view shows it with its line breaks.

#include <QString>

#include "app/log_writer.h"

class QPlainTextEdit;

namespace app {

class ProcessLog : public LogWriter {
public:
    // view: the read-only edit that shows the log; it must outlive this object.
    explicit ProcessLog(QPlainTextEdit& view);

    // Window thread only.
    const QString& Text() const { return text_; }

private:
    void Appended(const QString& text) override;
    void Replaced(const QString& text) override;

    QPlainTextEdit& view_;
    QString text_;
};

}  // namespace app

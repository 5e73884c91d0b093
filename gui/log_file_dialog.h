#pragma once
// Asking the user where File > Save log… writes the log. Window thread.

#include <QString>

#include <functional>

class QWidget;

namespace app {

// The chosen file, or empty when the user cancelled.
using LogFileDialog = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
// The desktop's own save dialog; it asks before replacing an existing file.
QString AskDesktopForLogFile(QWidget* parent, const QString& suggestedPath);

// The file name the dialog suggests in the home folder: "mailferry-<date and time>.log".
QString SuggestedLogFile();

}  // namespace app

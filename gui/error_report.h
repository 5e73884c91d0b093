#pragma once
// The report of an error that leaves a window handler: a modal critical message box titled by the
// program's name, after which the program goes on.

#include <QString>

class QWidget;

namespace app {

// The message as shown: with "." appended when its last character's code is above that of ".".
QString ErrorReportText(const QString& message);

// The title for an executable: its file name without folder and without everything from the first
// "." on, first character in upper case and the rest in lower case ("mailferry" -> "Mailferry").
QString ApplicationTitle(const QString& executablePath);

// Window thread only. Shows the report for message and returns when the user has closed it.
void ShowErrorReport(QWidget* parent, const QString& message);

}  // namespace app

/*
 * Shows an error in a modal box, with the title taken from the executable's path and the message
 * punctuated first.
 */
#include "gui/error_report.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace app {

QString ErrorReportText(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.') return message + u'.';
    return message;
}

QString ApplicationTitle(const QString& executablePath)
{
    // "ferry.bin.exe" gives "ferry"; ".exe" gives an empty name, returned early because front()
    // needs a character.
    const QString name = QFileInfo(executablePath).fileName().section(u'.', 0, 0);
    if (name.isEmpty()) return name;
    return name.front().toUpper() + name.mid(1).toLower();
}

void ShowErrorReport(QWidget* parent, const QString& message)
{
    QMessageBox::critical(parent, ApplicationTitle(QCoreApplication::applicationFilePath()),
                          ErrorReportText(message));
}

}  // namespace app

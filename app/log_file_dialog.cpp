/*
 * Suggests a time-stamped log path in the home folder and asks for the real one in a save dialog;
 * a cancelled dialog gives an empty string.
 */
#include "app/log_file_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>

namespace app {

QString AskDesktopForLogFile(QWidget* parent, const QString& suggestedPath)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save log"), suggestedPath,
                                        QStringLiteral("Log files (*.log);;All files (*)"));
}

QString SuggestedLogFile()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    return QDir::homePath() + QStringLiteral("/mailferry-%1.log").arg(stamp);
}

}  // namespace app

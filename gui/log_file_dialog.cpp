#include "gui/log_file_dialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>

namespace app {
namespace {

class SaveLogDialog {
    Q_DECLARE_TR_FUNCTIONS(SaveLogDialog)
};

}  // namespace

QString AskDesktopForLogFile(QWidget* parent, const QString& suggestedPath)
{
    return QFileDialog::getSaveFileName(parent, SaveLogDialog::tr("Save log"), suggestedPath,
                                        SaveLogDialog::tr("Log files (*.log);;All files (*)"));
}

QString SuggestedLogFile()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    return QDir::homePath() + QStringLiteral("/mailferry-%1.log").arg(stamp);
}

}  // namespace app

#include "gui/run_log_file.h"

#include <QDateTime>
#include <QDir>

#include "base/state_folder.h"

namespace app {

QString RunLogFolder()
{
    return QFile::decodeName(QByteArray::fromStdString(base::StateFolder()));
}

RunLogFile::RunLogFile(QString folder) : folder_(std::move(folder)) {}

void RunLogFile::Write(const QString& text)
{
    if (text.isEmpty() || failed_) return;
    if (!file_.isOpen() && !OpenNew()) return;
    // Each ended line reaches the file at once, so that the file tells how far a run got while
    // it goes on, or after the program was killed.
    if (file_.write(text.toUtf8()) < 0 || (text.contains(u'\n') && !file_.flush())) {
        failed_ = true;
        file_.close();
    }
}

void RunLogFile::Flush()
{
    if (file_.isOpen()) file_.flush();
}

void RunLogFile::EndRun()
{
    file_.close();
    failed_ = false;
}

bool RunLogFile::OpenNew()
{
    if (!QDir().mkpath(folder_)) {
        failed_ = true;
        return false;
    }
    // Two runs begun within one second get "-2", "-3"... after the time.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString suffix = attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt);
        file_.setFileName(QStringLiteral("%1/mailferry-%2%3.log").arg(folder_, stamp, suffix));
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
        if (file_.exists()) continue;
        break;
    }
    failed_ = true;
    return false;
}

}  // namespace app

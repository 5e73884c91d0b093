#include "tests/e2e/client_process.h"

#include <QProcess>

#include "tests/support/wait_until.h"

namespace e2e {

ClientRun RunClient(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ClientRun run;
    run.finished = testsupport::WaitUntil([&] { return process.state() == QProcess::NotRunning; });
    if (!run.finished) {
        process.kill();
        process.waitForFinished(static_cast<int>(testsupport::kWaitLimit.count()));
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAll();
    if (process.error() == QProcess::FailedToStart) run.output += process.errorString().toUtf8();
    return run;
}

QString ClientScript(const QString& name)
{
    return QStringLiteral(MAILFERRY_E2E_CLIENTS "/") + name;
}

std::map<int, qint64> ListedSizes(const QByteArray& clientOutput)
{
    std::map<int, qint64> sizes;
    for (const QByteArray& line : clientOutput.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 2) sizes[fields[0].toInt()] = fields[1].toLongLong();
    }
    return sizes;
}

}  // namespace e2e

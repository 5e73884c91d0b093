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

}  // namespace e2e

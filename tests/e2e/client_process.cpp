/*
 * Runs client programs to their end and prepares the process for doing so without root. GiveUpRoot
 * copies the scripts while it still has the right to, and ClientScript then points to the copies
 * instead of the source folder. RunClient collects exit code and output, from which ListedSizes
 * can pick the message sizes.
 */
#include "tests/e2e/client_process.h"

#include <QProcess>

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;

// Null until the scripts are staged. Being static, the folder lasts until the process exits
// normally.
std::unique_ptr<testsupport::TempDir>& StagedScripts()
{
    static std::unique_ptr<testsupport::TempDir> staged;
    return staged;
}

void OpenToEveryone(const fs::path& path, fs::perms mode, uid_t owner)
{
    fs::permissions(path, mode);
    // The group -1 leaves the file's group as it is.
    if (::chown(path.c_str(), owner, static_cast<gid_t>(-1)) != 0)
        throw std::runtime_error("cannot give " + path.string() + " to user " +
                                 std::to_string(owner));
}

// Copies the scripts into a temporary folder that every user may enter and read, owned by owner.
void StageClientScripts(uid_t owner)
{
    auto staged = std::make_unique<testsupport::TempDir>();
    constexpr fs::perms kEveryoneReads = fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::others_read;
    constexpr fs::perms kEveryoneRuns = fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec;
    for (const fs::directory_entry& script : fs::directory_iterator(MAILFERRY_E2E_CLIENTS)) {
        if (!script.is_regular_file()) continue;  // e.g. Python's cache of poplib_client
        const fs::path copy = staged->Path() / script.path().filename();
        fs::copy_file(script.path(), copy);
        // The copy's mode depends only on whether the owner may run the original; its other
        // permissions are not carried over.
        const bool runnable =
            (script.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        OpenToEveryone(copy, runnable ? kEveryoneRuns : kEveryoneReads, owner);
    }
    // The folder changes hands too, because removing files from it later takes write permission on
    // the folder itself.
    OpenToEveryone(staged->Path(), kEveryoneRuns, owner);
    // Set only after each copy has succeeded; if one throws, ClientScript keeps naming the source
    // folder.
    StagedScripts() = std::move(staged);
}

}  // namespace

ClientRun RunClient(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ClientRun run;
    run.finished = testsupport::WaitUntil([&] { return process.state() == QProcess::NotRunning; });
    if (!run.finished) {
        process.kill();
        // Waits for the killed process to be gone, so its exit status and remaining output can be
        // read.
        process.waitForFinished(static_cast<int>(testsupport::kWaitLimit.count()));
    }
    // A client that crashed or was killed has no exit code of its own and gets -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAll();
    // A program that never started has written nothing, so the reason takes the place of its
    // output.
    if (process.error() == QProcess::FailedToStart) run.output += process.errorString().toUtf8();
    return run;
}

QString ClientScript(const QString& name)
{
    const std::unique_ptr<testsupport::TempDir>& staged = StagedScripts();
    const QString folder = staged ? QString::fromStdString(staged->Path().string())
                                  : QStringLiteral(MAILFERRY_E2E_CLIENTS);
    return folder + '/' + name;
}

bool GiveUpRoot()
{
    constexpr uid_t kOrdinaryUser = 65534;
    if (::geteuid() != 0) return true;
    StageClientScripts(kOrdinaryUser);
    // The order matters: groups and group id can be changed only while still root, so setuid comes
    // after them. Changing the user clears the dumpable flag, so that is set last. The first
    // failure skips the rest and gives false.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kOrdinaryUser) == 0 &&
           ::setuid(kOrdinaryUser) == 0 && ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

std::map<int, qint64> ListedSizes(const QByteArray& clientOutput)
{
    std::map<int, qint64> sizes;
    for (const QByteArray& line : clientOutput.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        // "2 1500" gives sizes[2] = 1500. Trimming removes the "\r" at the line's end, lines
        // without exactly two fields are skipped, and a repeated number keeps its last size.
        if (fields.size() == 2) sizes[fields[0].toInt()] = fields[1].toLongLong();
    }
    return sizes;
}

}  // namespace e2e

#pragma once
// Real mail client programs started as processes. The wait runs the window's event loop, so the
// bridge's effects keep being carried out while the client talks to it. Window thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <map>

namespace e2e {

struct ClientRun {
    bool finished = false;  // false: killed at the time limit
    int exitCode = -1;
    QByteArray output;      // standard output and error, merged
};

ClientRun RunClient(const QString& program, const QStringList& arguments);

// The scripts next to these tests, or their staged copies once StageClientScripts has run.
QString ClientScript(const QString& name);

// Copies the scripts into a temporary folder that every user may enter and read, owned by owner so
// that it can remove them at exit: a process that has given up root may not reach a checkout below
// a private folder. Call it once, before giving up root and before any ClientScript.
void StageClientScripts(uid_t owner);

// The "n size" lines of a poplib client's LIST answer in its output, as n → size.
std::map<int, qint64> ListedSizes(const QByteArray& clientOutput);

}  // namespace e2e

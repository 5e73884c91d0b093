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

// The scripts next to these tests, or their staged copies once GiveUpRoot has run.
QString ClientScript(const QString& name);

// Run as root, gives up root for the unprivileged user 65534 (as a user's mail clients never run as
// root; getmail refuses to deliver as root), with the client scripts first copied into a temporary
// folder that user may enter and read and remove at exit: it may not reach a checkout below a
// private folder. Stays dumpable, so that the leak checker can still inspect the process. Call it
// once, first thing in main; false when root could not be given up.
bool GiveUpRoot();

// The "n size" lines of a poplib client's LIST answer in its output, as n → size.
std::map<int, qint64> ListedSizes(const QByteArray& clientOutput);

}  // namespace e2e

#pragma once
// The complete copy of one bridge run's process log, in the desktop's state folder
// ($XDG_STATE_HOME/mailferry, ~/.local/state/mailferry when unset), one file per run named by the
// date and time it began. Window thread only.

#include <QFile>
#include <QString>

namespace app {

// The folder the run files go to.
QString RunLogFolder();

class RunLogFile {
public:
    // folder: where the run files go; made when the first file is.
    explicit RunLogFile(QString folder);

    // Appends text as UTF-8, handed to the system at once when it ends a line; the first text of a
    // run makes its file. A folder or file that cannot be written leaves the run without a file;
    // the log goes on without it.
    void Write(const QString& text);
    // Hands what was written to the system.
    void Flush();
    // The next text begins a new file.
    void EndRun();

    // The file of the current run, empty when there is none.
    QString Path() const { return file_.isOpen() ? file_.fileName() : QString(); }

private:
    bool OpenNew();

    QString folder_;
    QFile file_;
    bool failed_ = false;  // this run's file could not be made or written
};

}  // namespace app

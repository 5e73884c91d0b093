#pragma once
// The ways a folder reaches the folder edit besides typing: the desktop's folder dialog, a folder
// or file dropped on the window, and "~" for the home folder; and the short text that says why a
// typed folder cannot be searched. Window thread only, all of them.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QMimeData;
class QWidget;

namespace app {

// Asks the user for a folder, starting at startFolder; empty when the user cancels.
using FolderDialog = std::function<QString(QWidget* parent, const QString& startFolder)>;
// The desktop's own folder dialog.
QString AskDesktopForFolder(QWidget* parent, const QString& startFolder);

// The folder that the folder text names, as native bytes: trimmed as every use of the text is,
// with a leading "~" or "~/" standing for the home folder.
std::string FolderPath(const QString& folderText);

// Empty while the text is empty or names a folder; else what is wrong with it.
QString FolderProblem(const QString& folderText);

// The folder of the first local file or folder dropped (a file stands for its folder); nothing
// when the drop holds no local path that exists.
std::optional<QString> DroppedFolder(const QMimeData& drop);

// Takes drops of folders and files on the widgets it watches and hands on their folder.
class FolderDropFilter : public QObject {
public:
    FolderDropFilter(std::function<void(const QString& folder)> dropped, QObject* parent);
    // The widget accepts drops from now on; drops that name no folder stay its own.
    void Watch(QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> dropped_;
};

}  // namespace app

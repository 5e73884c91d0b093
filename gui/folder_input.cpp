/*
 * Turns typed text, a dialog choice or a drop into a folder. Typed text goes through FolderPath,
 * which FolderProblem also uses, so the check concerns the same path. Drops reach FolderDropFilter
 * as events; DroppedFolder decides whether they name a folder, and the callback receives it.
 */
#include "gui/folder_input.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "source/folder_scan.h"

namespace app {
namespace {

class FolderInput {
    Q_DECLARE_TR_FUNCTIONS(FolderInput)
};

}  // namespace

QString AskDesktopForFolder(QWidget* parent, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, FolderInput::tr("Folder of the mail files"),
                                             startFolder);
}

std::string FolderPath(const QString& folderText)
{
    std::string path = source::TrimFolderText(QFile::encodeName(folderText).toStdString());
    // Tested after trimming, so that leading blanks do not hide the tilde. Only that one character
    // is replaced: "~/Mail" keeps "/Mail", and "~name" is left as it is.
    if (path == "~" || path.starts_with("~/"))
        path.replace(0, 1, QFile::encodeName(QDir::homePath()).toStdString());
    return path;
}

QString FolderProblem(const QString& folderText)
{
    const std::string path = FolderPath(folderText);
    if (path.empty() || source::FolderExists(path)) return {};
    if (QFileInfo::exists(QFile::decodeName(path.c_str())))
        return FolderInput::tr("This is a file, not a folder.");
    return FolderInput::tr("This folder does not exist.");
}

std::optional<QString> DroppedFolder(const QMimeData& drop)
{
    for (const QUrl& url : drop.urls()) {
        if (!url.isLocalFile()) continue;
        const QFileInfo dropped(url.toLocalFile());
        // A path that no longer exists passes both tests, and the loop goes on to the next URL.
        if (dropped.isDir()) return QDir::cleanPath(dropped.absoluteFilePath());
        if (dropped.exists()) return dropped.absolutePath();
    }
    return std::nullopt;
}

FolderDropFilter::FolderDropFilter(std::function<void(const QString&)> dropped, QObject* parent)
    : QObject(parent), dropped_(std::move(dropped))
{
}

void FolderDropFilter::Watch(QWidget& widget)
{
    widget.setAcceptDrops(true);
    widget.installEventFilter(this);
}

bool FolderDropFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Leaving the switch
        // hands the event to the base class, which lets the widget handle it.
        if (!drag->mimeData() || !DroppedFolder(*drag->mimeData())) break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto folder = drop->mimeData() ? DroppedFolder(*drop->mimeData()) : std::nullopt;
        if (!folder) break;
        drop->acceptProposedAction();
        dropped_(*folder);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace app

// The ways to the folder besides typing it: Browse…, a drop on the window, Enter pressing Search;
// and the text that says why a typed folder cannot be searched.
#include "gui/main_window.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "source/folder_scan.h"

void TForm2::btnBrowseClick()
{
    if (!edtSourceDir->isEnabled()) return;
    const std::string typed = app::FolderPath(edtSourceDir->text());
    const QString start = source::FolderExists(typed) ? QFile::decodeName(typed.c_str())
                                                      : QDir::homePath();
    const QString chosen = ChooseFolder(this, start);
    if (!chosen.isEmpty()) edtSourceDir->setText(QDir::toNativeSeparators(chosen));
}

void TForm2::edtSourceDirReturnPressed()
{
    if (btnSearch->isEnabled()) btnSearch->click();
}

void TForm2::ShowFolderProblem()
{
    const QString problem = app::FolderProblem(edtSourceDir->text());
    lblFolderProblem->setText(problem);
    lblFolderProblem->setHidden(problem.isEmpty());
}

void TForm2::FolderDropped(const QString& folder)
{
    // While the bridge serves, the folder is locked like the edit that shows it.
    if (!edtSourceDir->isEnabled()) return;
    edtSourceDir->setText(folder);
    edtSourceDir->setFocus();
}

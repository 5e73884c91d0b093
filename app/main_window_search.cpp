// The folder search behind the Search / Abort button, the folder rule that enables it, and the
// message list that ListBox1 shows.
#include "app/main_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "app/message_list_model.h"
#include "app/status_bar.h"
#include "source/folder_scan.h"

namespace {

constexpr int kSearchPanel = 0;
constexpr int kSearching = 1;
constexpr int kIdle = 0;

}  // namespace

std::string TForm2::TrimmedFolderText() const
{
    return app::FolderPath(edtSourceDir->text());
}

void TForm2::edtSourceDirChange()
{
    btnSearch->setEnabled(source::FolderExists(TrimmedFolderText()));
}

void TForm2::btnSearchClick()
{
    const std::string folder = TrimmedFolderText();
    if (!source::FolderExists(folder)) return;
    if (btnSearchTag == kSearching) {
        AbortSearch();
        return;
    }
    btnSearch->setText(QStringLiteral("Abort"));
    btnSearchTag = kSearching;
    StatusBar1->SetPanelText(kSearchPanel, QStringLiteral("Searching..."));
    messageListModel_->Clear();
    ListBox1Tag = 0;
    const bool recursive = chbSearchInSubDirs->isChecked();
    const std::string mask = ComboBox1->currentText().toStdString();
    ListBox1->setUpdatesEnabled(false);
    messageListModel_->SuspendRedraw();
    try {
        AddEntries(source::ListSourceFiles(folder, mask, recursive));
    } catch (...) {
        FinishSearch();
        throw;
    }
    FinishSearch();
}

void TForm2::AddEntries(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (btnSearchTag == kIdle) break;
        messageListModel_->Append(path);
        ++ListBox1Tag;
        // Lets the user press Abort between two entries.
        QCoreApplication::processEvents();
    }
}

void TForm2::AbortSearch()
{
    btnSearch->setText(QStringLiteral("Search"));
    btnSearchTag = kIdle;
    StatusBar1->SetPanelText(kSearchPanel, QString());
    messageListModel_->Clear();
    ListBox1Tag = 0;
    btnStartServer->setEnabled(false);
    btnStopServer->setEnabled(false);
}

void TForm2::FinishSearch()
{
    messageListModel_->ResumeRedraw();
    ListBox1->setUpdatesEnabled(true);
    messageList_.SetMaildropSize(messageList_.GetListTotalSize());
    btnSearch->setText(QStringLiteral("Search"));
    btnSearchTag = kIdle;
    ShowItemCount();
}

void TForm2::ShowItemCount()
{
    const bool listed = messageList_.Count() > 0;
    btnStartServer->setEnabled(listed);
    btnStopServer->setEnabled(false);
    StatusBar1->SetPanelText(kSearchPanel, listed ? QStringLiteral("Items: %1").arg(ListBox1Tag)
                                                  : QString());
}

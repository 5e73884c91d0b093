// The folder search behind the Search / Abort button, the folder rule that enables it, the check
// before serving that follows the listing, and the message list that ListBox1 shows.
#include "app/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/check_outcome.h"
#include "app/message_list_model.h"
#include "app/status_bar.h"
#include "source/folder_scan.h"
#include "app/entry_kinds.h"

namespace {

constexpr int kSearching = 1;
constexpr int kIdle = 0;

QString Native(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

std::string TForm2::TrimmedFolderText() const
{
    return app::FolderPath(edtSourceDir->text());
}

void TForm2::edtSourceDirChange()
{
    if (state_ == WindowState::Idle) btnSearch->setEnabled(source::FolderExists(TrimmedFolderText()));
}

void TForm2::btnSearchClick()
{
    if (btnSearchTag == kSearching) {
        AbortSearch();
        return;
    }
    const std::string folder = TrimmedFolderText();
    if (!source::FolderExists(folder)) return;
    searchedFolder_ = folder;
    btnSearchTag = kSearching;
    StatusBar1->SetPanelText(app::ItemsPanel, QStringLiteral("Searching..."));
    messageListModel_->Clear();
    Maildrop().Built().Clear();
    ListBox1Tag = 0;
    problems_.clear();
    checkedOctets_ = 0;
    lblOutcome->clear();
    ShowState(WindowState::Searching);
    app::SearchCallbacks callbacks;
    callbacks.Listed = [this](app::Sources listed) { RunHandler([&] { ShowListed(listed); }); };
    callbacks.Checking = [this](int checked, int total) { RunHandler([&] { ShowChecking(checked, total); }); };
    callbacks.Finished = [this](app::SearchOutcome outcome) {
        RunHandler([&] { FinishSearch(std::move(outcome)); });
    };
    callbacks.Failed = [this](std::string message) { RunHandler([&] { FailSearch(message); }); };
    search_ = std::make_unique<app::SearchJob>(
        searchDeliveries_,
        app::SearchRequest{folder, ComboBox1->currentText().toStdString(), chbSearchInSubDirs->isChecked()},
        std::move(callbacks));
}

// The listing is shown while its entries are checked; none is served before the check ends.
void TForm2::ShowListed(const app::Sources& listed)
{
    std::vector<source::MessageEntry> entries;
    entries.reserve(listed.size());
    for (const auto& source : listed) entries.push_back({source, -1, {}, nullptr, {}});
    messageListModel_->Assign(std::move(entries));
    ListBox1Tag = static_cast<int>(listed.size());
    ShowChecking(0, ListBox1Tag);
}

void TForm2::ShowChecking(int checked, int total)
{
    StatusBar1->SetPanelText(app::ItemsPanel, QStringLiteral("Checking %1 of %2").arg(checked).arg(total));
    ProgressBar1->setMaximum(std::max(total, 1));
    ProgressBar1->setValue(checked);
    ProgressBar1->setVisible(true);
}

void TForm2::FinishSearch(app::SearchOutcome outcome)
{
    problems_ = std::move(outcome.Problems);
    messageListModel_->Assign(std::move(outcome.Served));
    Maildrop().Built().Adopt(std::move(outcome.Built));
    checkedOctets_ = messageList_.MaildropSize();
    ListBox1Tag = messageList_.Count();
    EndSearch();
    ShowItemCount();
    ShowCheckOutcome();
}

void TForm2::FailSearch(const std::string& message)
{
    EndSearch();
    ShowItemCount();
    throw std::runtime_error(message);
}

void TForm2::AbortSearch()
{
    // Emptied before the state is shown, so that Start Bridge is not offered for the listing.
    messageListModel_->Clear();
    ListBox1Tag = 0;
    problems_.clear();
    lblOutcome->clear();
    EndSearch();
    StatusBar1->SetPanelText(app::ItemsPanel, QString());
}

void TForm2::EndSearch()
{
    search_.reset();
    btnSearchTag = kIdle;
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);
    ShowState(WindowState::Idle);
}

void TForm2::ShowItemCount()
{
    const bool listed = messageList_.Count() > 0;
    StatusBar1->SetPanelText(app::ItemsPanel, listed ? QStringLiteral("Items: %1").arg(ListBox1Tag)
                                                     : QString());
}

// "1,204 messages ready (2.3 GB). 3 files cannot be read and were left out. Show…"
void TForm2::ShowCheckOutcome()
{
    QString text = app::CheckOutcomeText(messageList_.Count(), checkedOctets_, problems_);
    if (!problems_.empty()) text += QStringLiteral(" <a href=\"problems\">Show…</a>");
    lblOutcome->setText(text);
}

void TForm2::ShowCheckProblems()
{
    QString listing;
    for (const app::EntryProblem& problem : problems_)
        listing += Native(problem.Path) + QStringLiteral(" — ") +
                   (problem.LeftOut ? QStringLiteral("left out: ") : QString()) +
                   QString::fromStdString(problem.Reason) + QLatin1Char('\n');
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Files with problems"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(listing, &dialog);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, &dialog, [listing] { QGuiApplication::clipboard()->setText(listing); });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(640, 320);
    dialog.exec();
}

// The folder search behind the Search / Abort button, the folder rule that enables it, the check
// before serving that follows the listing, and the message list that ListBox1 shows.
#include "gui/main_window.h"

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

#include <algorithm>
#include <memory>

#include "gui/message_list_model.h"
#include "gui/status_bar.h"
#include "source/folder_scan.h"
#include "bridge/check_outcome.h"
#include "delivery/entry_kinds.h"

namespace {

// The values of btnSearchTag, which tells a click on the one button whether to start a search or
// to abort the running one.
constexpr int kSearching = 1;
constexpr int kIdle = 0;

QString Native(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

// The rule that enables the button and the search itself both take the folder from here, so they
// judge the same path.
std::string TForm2::TrimmedFolderText() const
{
    return app::FolderPath(edtSourceDir->text());
}

void TForm2::edtSourceDirChange()
{
    // Outside Idle the button is left as it is, so that editing the folder during a search cannot
    // disable Abort.
    if (state_ == WindowState::Idle) btnSearch->setEnabled(source::FolderExists(TrimmedFolderText()));
}

void TForm2::btnSearchClick()
{
    if (btnSearchTag == kSearching) {
        AbortSearch();
        return;
    }
    const std::string folder = TrimmedFolderText();
    // The folder may have vanished since the text last changed. Returning here, before anything is
    // cleared, keeps the previous result on the window.
    if (!source::FolderExists(folder)) return;
    searchedFolder_ = folder;
    btnSearchTag = kSearching;
    StatusBar1->SetPanelText(app::ItemsPanel, tr("Searching..."));
    messageListModel_->Clear();
    controller_.ClearSearch();
    ListBox1Tag = 0;
    problems_.clear();
    unlistedProblems_.clear();
    checkedOctets_ = 0;
    lblOutcome->clear();
    ShowState(WindowState::Searching);
    app::SearchCallbacks callbacks;
    // The inner lambdas in these callbacks capture their arguments by reference, so RunHandler has
    // to call them before it returns.
    callbacks.Listed = [this](std::shared_ptr<const app::Sources> listed) {
        RunHandler([&] { ShowListed(std::move(listed)); });
    };
    callbacks.Checking = [this](int checked, int total) { RunHandler([&] { ShowChecking(checked, total); }); };
    callbacks.Finished = [this](app::SearchOutcome outcome) {
        RunHandler([&] { FinishSearch(std::move(outcome)); });
    };
    callbacks.Failed = [this](std::string message) { RunHandler([&] { FailSearch(message); }); };
    // The file type goes in as the item's key, not its translated caption, so the request is the
    // same in every language. The job is made last, when the old result is gone and the window
    // already shows Searching.
    search_ = std::make_unique<app::SearchJob>(
        searchDeliveries_,
        app::SearchRequest{folder, ComboBox1->currentData().toString().toStdString(),
                           chbSearchInSubDirs->isChecked(), controller_.Delivery().BuiltBudget()},
        std::move(callbacks));
}

// The listing is shown while its entries are checked; none is served before the check ends.
void TForm2::ShowListed(std::shared_ptr<const app::Sources> listed)
{
    // The count is taken before the move on the next line, which leaves listed null; the first
    // progress display then uses the stored count.
    ListBox1Tag = static_cast<int>(listed->size());
    messageListModel_->ShowUnchecked(std::move(listed));
    ShowChecking(0, ListBox1Tag);
}

void TForm2::ShowChecking(int checked, int total)
{
    StatusBar1->SetPanelText(app::ItemsPanel, tr("Checking %1 of %2").arg(checked).arg(total));
    // A QProgressBar whose minimum and maximum are both 0 shows a busy animation; with a maximum
    // of 1 an empty listing gives an empty bar instead.
    ProgressBar1->setMaximum(std::max(total, 1));
    ProgressBar1->setValue(checked);
    ProgressBar1->setVisible(true);
}

void TForm2::FinishSearch(app::SearchOutcome outcome)
{
    problems_ = std::move(outcome.Problems);
    unlistedProblems_ = std::move(outcome.Unlisted);
    // The controller must hold the new result before the model shares its list. The size and count
    // are read after that, replacing the count of the unchecked listing, which may include entries
    // the check left out.
    controller_.LoadSearch(std::move(outcome.Served), std::move(outcome.Built));
    messageListModel_->Share(controller_.Delivery().Listed().Read());
    checkedOctets_ = messageList_.MaildropSize();
    ListBox1Tag = messageList_.Count();
    EndSearch();
    ShowItemCount();
    ShowCheckOutcome();
}

// The window is back in Idle before the throw, so the error leaves through RunHandler with the
// button ready for another search.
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
    unlistedProblems_.clear();
    lblOutcome->clear();
    EndSearch();
    StatusBar1->SetPanelText(app::ItemsPanel, QString());
}

// The common end of a finished, failed or aborted search. It drops the job and resets the button's
// tag and the progress bar, but leaves the list and the problems to its callers, since only some
// of them discard these.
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
    // The list decides whether a number is shown, but the number itself is ListBox1Tag, so callers
    // set that first.
    const bool listed = messageList_.Count() > 0;
    StatusBar1->SetPanelText(app::ItemsPanel,
                             listed ? tr("Items: %1").arg(ListBox1Tag) : QString());
}

// "1,204 messages ready (2.3 GB). 3 files cannot be read and were left out. Show…"
void TForm2::ShowCheckOutcome()
{
    lblOutcome->setText(CheckOutcomeLine());
}

QString TForm2::CheckOutcomeLine() const
{
    QString text = CheckOutcomeSentence();
    // The label shows rich text, so the anchor becomes a link; it is added only when there are
    // single problems to list.
    if (!problems_.empty()) text += QLatin1Char(' ') + tr("<a href=\"problems\">Show…</a>");
    return text;
}

// The check's outcome as the headless mode words it, in the interface's language.
QString TForm2::CheckOutcomeSentence() const
{
    const int ready = messageList_.Count();
    // Passing ready lets a translation choose among its language's plural forms. The two source
    // texts cover English when no translation is loaded.
    QString text = ready == 1 ? tr("%1 message ready (%2).", nullptr, ready)
                              : tr("%1 messages ready (%2).", nullptr, ready);
    // Both values go in with one call, so neither is searched for place markers. For example,
    // 2,345,678,901 octets are divided down to 2.345… and shown as 2.3 GB.
    text = text.arg(ShownNumber(ready), ShownSize(checkedOctets_));
    // Appends one sentence after a space, or nothing for a count of 0. The texts arrive as
    // variables, which lupdate cannot collect from the tr calls, hence the QT_TR_NOOP marks at
    // each use.
    const auto sentence = [&text](std::int64_t count, const char* one, const char* many) {
        if (count <= 0) return;
        const int n = static_cast<int>(count);
        text += QLatin1Char(' ') +
                (n == 1 ? tr(one, nullptr, n) : tr(many, nullptr, n)).arg(ShownNumber(count));
    };
    const app::ProblemCounts counts = app::CountProblems(problems_, unlistedProblems_);
    sentence(counts.LeftOut, QT_TR_NOOP("%1 file cannot be read and was left out."),
             QT_TR_NOOP("%1 files cannot be read and were left out."));
    sentence(counts.Empty, QT_TR_NOOP("%1 is empty and was left out."),
             QT_TR_NOOP("%1 are empty and were left out."));
    sentence(counts.NotMail, QT_TR_NOOP("%1 file was not mail and is served as an attachment."),
             QT_TR_NOOP("%1 files were not mail and are served as attachments."));
    sentence(counts.Warned, QT_TR_NOOP("%1 has a problem."), QT_TR_NOOP("%1 have a problem."));
    return text;
}

void TForm2::ShowCheckProblems()
{
    QString listing;
    for (const app::EntryProblem& problem : problems_)
        listing += (problem.LeftOut ? tr("%1 — left out: %2") : tr("%1 — %2"))
                       .arg(Native(problem.Path), QString::fromStdString(problem.Reason)) +
                   QLatin1Char('\n');
    for (const app::UnlistedProblems& unlisted : unlistedProblems_)
        listing += app::UnlistedProblemsText(unlisted) + QLatin1Char('\n');
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Files with problems"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(listing, &dialog);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    // Copies the whole listing, whatever is selected in the text. The button has the action role,
    // so the dialog stays open after it.
    connect(copy, &QPushButton::clicked, &dialog, [listing] { QGuiApplication::clipboard()->setText(listing); });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(640, 320);
    dialog.exec();
}

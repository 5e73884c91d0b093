#pragma once
// TForm2: the program's one window. It owns every control and the bridge controller, whose Timer1
// and POP3 server IdPOP3Server1 it names; it shows the source folder, the options, the message
// list, the process log and the status bar, runs the folder search and drives the bridge.
//
// Every member is for the window's thread only, except where marked. The bridge controller owns
// the server and the maildrop and shows what they do through the window's BridgeView side. The
// folder search and its check run on a job thread and reach the window through queued calls.

#include <QMainWindow>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_controller.h"
#include "pop3/maildrop.h"
#include "bridge/search_job.h"
#include "gui/folder_input.h"
#include "gui/log_file_dialog.h"
#include "base/thread_owner.h"
#include "gui/client_setup_text.h"
#include "gui/tls_dialog.h"
#include "pop3/server.h"
#include "source/message_list.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QSpinBox;
class QSplitter;
class QTimer;

namespace app {
class ClientSetupDialog;
class MessageListModel;
class TlsDialog;
class ProcessLog;
class TStatusBar;
}  // namespace app

class TForm2 : public QMainWindow, private app::BridgeView {
    Q_OBJECT

    // First, so that the references below name what exists: the list the window shows, the
    // window's thread, then the bridge.
    source::MessageList messageList_;
    base::ThreadOwner windowThread_;  // the window's members are for its thread alone
    app::BridgeController controller_;

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // The controls, owned through their Qt parents.
    QWidget* pnlTop;
    QLineEdit* edtSourceDir;
    QPushButton* btnSearch;
    QPushButton* btnStartServer;
    QPushButton* btnStopServer;
    QWidget* pnlSecond;
    QGroupBox* GroupBox1;
    QLabel* Label3;
    QComboBox* ComboBox1;
    QCheckBox* chbSearchInSubDirs;
    QCheckBox* chbStopOnDisconnect;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLineEdit* Edit1;
    QLineEdit* edtIP;
    QLabel* Label4;
    QLineEdit* edtUserName;
    QLabel* Label5;
    QLineEdit* edtPassword;
    QCheckBox* chbShowPassword;
    QLabel* Label6;
    QSpinBox* spnPort;
    QGroupBox* GroupBox2;
    QListView* ListBox1;
    QLabel* lblOutcome;
    // Under the list: the Subject, From, Date and size of the selected message.
    QLabel* lblSelectedMessage;
    QSplitter* Splitter1;
    QWidget* pnlBottom;
    QLabel* Label1;
    QPlainTextEdit* memLog;
    app::TStatusBar* StatusBar1;
    QProgressBar* ProgressBar1;
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* SaveLog1;
    QAction* Exit1;
    // The bridge's, shown here: the stop a second after a download, and the limit of a deferred
    // stop that the downloading client does not end by disconnecting.
    QTimer* Timer1;
    QTimer* StopLimitTimer;
    // The bridge's server.
    pop3::TIdPOP3Server& IdPOP3Server1;
    // Around the designed window: the folder's Browse… button and the text saying why a typed
    // folder cannot be searched; the choice to serve this computer only, and the warning shown
    // while it is off; the Help menu.
    QPushButton* btnBrowse;
    QLabel* lblFolderProblem;
    QCheckBox* chbOnlyThisComputer;
    // The IMAP service, which keeps the folders, beside POP3.
    QCheckBox* chbServeImap;
    QLabel* LabelImapPort;
    QSpinBox* spnImapPort;
    QLabel* lblNetworkWarning;
    // TLS: the tick box offering it on this computer's connections too (ticked and locked while
    // other computers may connect, as they always get it), and the button to the TLS settings.
    QCheckBox* chbTls;
    QPushButton* btnTlsSettings;
    app::TlsDialog* TlsSettings1;
    QMenu* Help1;
    QAction* ClientSetup1;
    QAction* About1;

    // Asks for the folder behind Browse…; tests answer in place of the desktop's dialog.
    app::FolderDialog ChooseFolder = app::AskDesktopForFolder;
    // Asks for the file behind File > Save log…; tests answer in place of the desktop's dialog.
    app::LogFileDialog ChooseLogFile = app::AskDesktopForLogFile;

    // 1 while a search adds entries, else 0.
    int btnSearchTag = 0;
    // The number of entries the current search has added.
    int ListBox1Tag = 0;
    // Messages sent by RETR in this bridge run; read by the progress bar.
    std::atomic<std::int64_t>& RetrievedCount;

    // What the controls offer; set only through ShowState.
    enum class WindowState { Idle, Searching, Serving, StopRequested };
    WindowState State() const { return state_; }

    // The process log, the only writer of memLog.
    app::ProcessLog& Log() { return *log_; }
    // The listed entries with MaildropSize; the connection threads read it.
    source::MessageList& MessageList() { return messageList_; }
    // The answers to the mail client; the connection threads run them.
    pop3::Maildrop& Maildrop() { return controller_.Maildrop(); }
    delivery::Delivery& Delivery() { return controller_.Delivery(); }
    // What the check before serving found in the last search.
    const std::vector<app::EntryProblem>& CheckProblems() const { return problems_; }
    void ShowCheckProblems();
    // What ListBox1 shows; every change of the message list goes through it.
    app::MessageListModel& MessageListModel() { return *messageListModel_; }

    // Handlers.
    void FormCreate();
    void FormActivate();
    void FormClose();
    void Exit1Click();
    void StatusBar1DrawPanel(app::TStatusBar* statusBar, int panel, const QRect& rect);
    void edtSourceDirChange();
    void btnSearchClick();
    void chbShowPasswordClick();
    void btnBrowseClick();
    void edtSourceDirReturnPressed();
    void ShowFolderProblem();
    void FolderDropped(const QString& folder);
    void chbOnlyThisComputerToggled();
    void About1Click();
    void SaveLog1Click();
    // The selected message's line under the list, read from its header now.
    void ShowSelectedMessage();
    // A read-only look at the message at row.
    void ShowMessagePreview(int row);

    // The longest texts the status bar's panels show, in the current language.
    static QStringList ItemsPanelTexts();
    static QStringList ProgressLabelTexts();

    // Loads the window's settings from settings now, and saves them there when the window is
    // closed or File > Exit is chosen.
    void RememberSettings(std::unique_ptr<QSettings> settings);

    // The bridge controller.
    void btnStartServerClick();
    void btnStopServerClick();
    void StopBridge();
    void Timer1Timer();

    // The TLS tick box as the user left it, whatever other computers force on it; kept in the
    // settings.
    bool TlsTicked() const { return tlsTicked_; }
    void SetTlsTicked(bool ticked);
    // What the services would offer of TLS if the bridge started now.
    net::TlsSettings CurrentTlsSettings() const;
    // The set-up values of the window's current settings; with TLS, the certificate is read (made
    // first if it is the generated one and not there yet) into shown.
    app::ClientSetup CurrentClientSetup(app::CertificateShown& shown) const;
    // Opens the TLS settings, filled in, or brings them forward.
    void ShowTlsSettings();

public slots:
    // Opens "Set up your mail client" filled in with the current settings, or brings it forward.
    void ShowClientSetup();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateTopPanel();
    void CreateOptions();
    void CreateAccountOptions();
    void CreateListenOptions();
    void CreateImapOptions();
    void CreateTlsOptions();
    void ShowTlsChoice();
    void ShowTlsPlan();
    void CreateSourceFiles();
    void CreateBottomPanel();
    void CreateStatusBar();
    void CreateMenu();
    void SetTabOrder();
    void FitControlsToText();
    void FitTopPanelToText();
    void FitOptionsToText();
    void ShowRefusal(const QString& text);
    QString CheckOutcomeSentence() const;
    QString CheckOutcomeLine() const;  // the sentence, and a link to the problems if any
    QString RunReportSentence();
    // 36 bytes, 2.3 GB: in the interface's language.
    static QString ShownSize(std::int64_t octets);
    static QString ShownNumber(std::int64_t value);
    void BindHandlers();
    void BindAddedHandlers();
    void SaveRememberedSettings();

    // Runs a handler; an error leaving it is reported and the window goes on.
    template <typename Handler>
    void RunHandler(Handler&& handler)
    {
        try {
            handler();
        } catch (const std::exception& error) {
            ReportError(error);
        }
    }
    void ReportError(const std::exception& error);

    std::string TrimmedFolderText() const;
    void ShowListed(std::shared_ptr<const app::Sources> listed);
    void ShowChecking(int checked, int total);
    void FinishSearch(app::SearchOutcome outcome);
    void FailSearch(const std::string& message);
    void AbortSearch();
    void EndSearch();
    void ShowItemCount();
    void ShowCheckOutcome();
    void ShowState(WindowState state);

    // What the bridge shows.
    void AddLine(const QString& text) override;
    void AppendText(const QString& text) override;
    void ReplaceLog(const QString& text) override;
    void ShowBridgeState(app::BridgeState state) override;
    void ShowRunStarted(int total) override;
    void ShowClientLoggedIn() override;
    void ShowRetrieved(std::int64_t retrieved) override;
    void ShowClientGone() override;
    void EmptyMaildrop() override;
    void ShowRunReport(const QString& summary) override;
    void ShowError(const std::exception& error) override;

    std::unique_ptr<app::ProcessLog> log_;
    app::MessageListModel* messageListModel_;
    bool activated_ = false;
    bool controlsMade_ = false;  // the font is fitted to from then on
    WindowState state_ = WindowState::Idle;
    // What the search finds, on its way to this thread; made before the job that posts to it.
    EffectQueue searchDeliveries_;
    std::unique_ptr<app::SearchJob> search_;
    std::vector<app::EntryProblem> problems_;
    std::vector<app::UnlistedProblems> unlistedProblems_;
    std::int64_t checkedOctets_ = 0;
    std::string searchedFolder_;  // the folder of the last search, below which IMAP names mailboxes
    std::unique_ptr<QSettings> settings_;  // none unless RememberSettings was called
    app::ClientSetupDialog* clientSetup_ = nullptr;  // made when first asked for, a child
    bool tlsTicked_ = false;
};

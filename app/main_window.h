#pragma once
// TForm2: the program's one window. It owns every control, Timer1 and the POP3 server
// IdPOP3Server1, shows the source folder, the options, the message list, the process log and the
// status bar, and runs the folder search. Every member is for the window's thread only.

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
class QSpinBox;
class QSplitter;
class QTimer;

namespace app {
class MessageListModel;
class ProcessLog;
class TStatusBar;
}  // namespace app

class TForm2 : public QMainWindow {
    Q_OBJECT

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
    QSplitter* Splitter1;
    QWidget* pnlBottom;
    QLabel* Label1;
    QPlainTextEdit* memLog;
    app::TStatusBar* StatusBar1;
    QProgressBar* ProgressBar1;
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Exit1;
    QTimer* Timer1;

    // 1 while a search adds entries, else 0.
    int btnSearchTag = 0;
    // The number of entries the current search has added.
    int ListBox1Tag = 0;
    // Messages sent by RETR in this bridge run; read by the progress bar.
    std::atomic<std::int64_t> RetrievedCount{0};

    // The process log, the only writer of memLog.
    app::ProcessLog& Log() { return *log_; }
    // The listed source files with MaildropSize; the connection threads read it.
    source::MessageList& MessageList() { return messageList_; }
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateTopPanel();
    void CreateOptions();
    void CreateAccountOptions();
    void CreateSourceFiles();
    void CreateBottomPanel();
    void CreateStatusBar();
    void CreateMenu();
    void SetTabOrder();
    void BindHandlers();

    // Runs a handler; an error leaving it is reported and the window goes on.
    template <typename Handler>
    void RunHandler(Handler&& handler);

    std::string TrimmedFolderText() const;
    void AddEntries(const std::vector<std::string>& paths);
    void AbortSearch();
    void FinishSearch();
    void ShowItemCount();

    std::unique_ptr<app::ProcessLog> log_;
    source::MessageList messageList_;
    app::MessageListModel* messageListModel_;
    bool activated_ = false;

public:
    // Declared last so that it goes first: no connection thread outlives the message list.
    pop3::TIdPOP3Server IdPOP3Server1;
};

// The window's life: creation, activation, closing, the status bar's owner-drawn panel and the
// error report around every handler.
#include "gui/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QSpinBox>

#include <exception>

#include "gui/error_report.h"
#include "gui/local_address.h"
#include "gui/message_list_model.h"
#include "gui/process_log.h"
#include "gui/settings_store.h"
#include "gui/status_bar.h"

TForm2::TForm2(QWidget* parent)
    : QMainWindow(parent),
      controller_(*this),
      Timer1(&controller_.DeferredStopTimer()),
      StopLimitTimer(&controller_.StopLimitTimer()),
      IdPOP3Server1(controller_.Server()),
      RetrievedCount(controller_.RetrievedCount)
{
    CreateControls();
    BindHandlers();
    RunHandler([this] { FormCreate(); });
}

TForm2::~TForm2() = default;

void TForm2::ReportError(const std::exception& error)
{
    app::ShowErrorReport(this, QString::fromUtf8(error.what()));
}

void TForm2::BindHandlers()
{
    connect(StatusBar1, &app::TStatusBar::DrawPanel, this,
            [this](app::TStatusBar* bar, int panel, const QRect& rect) {
                RunHandler([&] { StatusBar1DrawPanel(bar, panel, rect); });
            });
    connect(edtSourceDir, &QLineEdit::textChanged, this,
            [this] { RunHandler([this] { edtSourceDirChange(); }); });
    connect(btnSearch, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnSearchClick(); }); });
    connect(chbShowPassword, &QCheckBox::clicked, this,
            [this] { RunHandler([this] { chbShowPasswordClick(); }); });
    connect(Exit1, &QAction::triggered, this, [this] { RunHandler([this] { Exit1Click(); }); });
    connect(btnStartServer, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnStartServerClick(); }); });
    connect(btnStopServer, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnStopServerClick(); }); });
    connect(chbServeImap, &QCheckBox::toggled, spnImapPort, [this](bool serve) { spnImapPort->setEnabled(serve); });
    connect(chbStopOnDisconnect, &QCheckBox::toggled, this,
            [this](bool stop) { controller_.SetStopOnDisconnect(stop); });
    controller_.SetStopOnDisconnect(chbStopOnDisconnect->isChecked());
    connect(lblOutcome, &QLabel::linkActivated, this, [this](const QString& link) {
        RunHandler([&] {
            if (link == QLatin1String("problems")) ShowCheckProblems();
            else ShowClientSetup();
        });
    });
    BindAddedHandlers();
}

// The controls added around the designed window.
void TForm2::BindAddedHandlers()
{
    connect(btnBrowse, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnBrowseClick(); }); });
    connect(edtSourceDir, &QLineEdit::returnPressed, this,
            [this] { RunHandler([this] { edtSourceDirReturnPressed(); }); });
    connect(edtSourceDir, &QLineEdit::textChanged, this,
            [this] { RunHandler([this] { ShowFolderProblem(); }); });
    auto* drops = new app::FolderDropFilter(
        [this](const QString& folder) { RunHandler([&] { FolderDropped(folder); }); }, this);
    drops->Watch(*this);
    drops->Watch(*edtSourceDir);
    connect(chbOnlyThisComputer, &QCheckBox::toggled, this,
            [this] { RunHandler([this] { chbOnlyThisComputerToggled(); }); });
    connect(SaveLog1, &QAction::triggered, this, [this] { RunHandler([this] { SaveLog1Click(); }); });
    connect(ClientSetup1, &QAction::triggered, this,
            [this] { RunHandler([this] { ShowClientSetup(); }); });
    connect(About1, &QAction::triggered, this, [this] { RunHandler([this] { About1Click(); }); });
    connect(chbTls, &QCheckBox::clicked, this, [this](bool ticked) { RunHandler([&] { SetTlsTicked(ticked); }); });
    connect(btnTlsSettings, &QPushButton::clicked, this, [this] { RunHandler([this] { ShowTlsSettings(); }); });
    connect(TlsSettings1, &app::TlsDialog::ChoiceChanged, this, [this] { RunHandler([this] { ShowTlsChoice(); }); });
    for (QSpinBox* port : {spnPort, spnImapPort})
        connect(port, &QSpinBox::valueChanged, this, [this] { RunHandler([this] { ShowTlsChoice(); }); });
    connect(chbServeImap, &QCheckBox::toggled, this, [this] { RunHandler([this] { ShowTlsChoice(); }); });
    connect(ListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { RunHandler([this] { ShowSelectedMessage(); }); });
    connect(messageListModel_, &QAbstractItemModel::modelReset, lblSelectedMessage, &QWidget::hide);
    connect(ListBox1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        RunHandler([&] { ShowMessagePreview(index.row()); });
    });
}

void TForm2::FormCreate()
{
    StatusBar1->SetPanelOwnerDrawn(app::ProgressPanel);
    ProgressBar1->setParent(StatusBar1);
    ProgressBar1->raise();
    RetrievedCount = 0;
    QCoreApplication::setApplicationName(QStringLiteral("mailferry"));
    setWindowTitle(QStringLiteral("Vantrel Mailferry"));
    edtSourceDirChange();
}

void TForm2::FormActivate()
{
    try {
        edtIP->setText(QString::fromStdString(app::GetLocalIP()));
    } catch (const std::exception&) {
        // No address to show; the edit keeps what it had and nobody is bothered.
    }
}

void TForm2::FormClose()
{
    SaveRememberedSettings();
    search_.reset();
    controller_.Deactivate();
}

void TForm2::Exit1Click()
{
    SaveRememberedSettings();
    search_.reset();
    controller_.Deactivate();
    QCoreApplication::quit();
}

void TForm2::RememberSettings(std::unique_ptr<QSettings> settings)
{
    settings_ = std::move(settings);
    app::LoadWindowSettings(*settings_, *this);
}

void TForm2::SaveRememberedSettings()
{
    if (settings_) app::SaveWindowSettings(*settings_, *this);
}

void TForm2::StatusBar1DrawPanel(app::TStatusBar*, int panel, const QRect& rect)
{
    if (panel != app::ProgressPanel) return;
    ProgressBar1->setGeometry(rect.left(), rect.top(), rect.width() - 15, rect.height() - 1);
}

void TForm2::chbShowPasswordClick()
{
    edtPassword->setEchoMode(chbShowPassword->isChecked() ? QLineEdit::Normal
                                                          : QLineEdit::Password);
}

void TForm2::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The program has no other window: it becomes the active one once, when it is first shown.
    // Taken from the show rather than from the window manager's focus, which a bare X server
    // (xvfb-run) never gives.
    if (!activated_) {
        activated_ = true;
        RunHandler([this] { FormActivate(); });
    }
}

void TForm2::closeEvent(QCloseEvent* event)
{
    RunHandler([this] { FormClose(); });
    event->accept();
}

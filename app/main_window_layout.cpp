// The window's controls as designed: kinds, captions, places, sizes and initial states.
#include "app/main_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/entry_kinds.h"
#include "app/message_list_model.h"
#include "app/port_default.h"
#include "app/process_log.h"
#include "app/status_bar.h"

namespace {

// Designed at 96 pixels per inch.
constexpr int kClientWidth = 629;
// The sum of the heights below, 30 + 394 + 6 + 132 + 20 = 582; a change to one of them has to be
// carried over here.
constexpr int kClientHeight = 582;
constexpr int kTopHeight = 30;
// Less a margin of 3 above and below, the options group gets 388. Its lowest control, spnImapPort,
// ends at 364 + 21 = 385, so a further row needs a larger value.
constexpr int kSecondHeight = 394;
constexpr int kSplitterHeight = 6;
constexpr int kBottomHeight = 132;
constexpr int kStatusBarHeight = 20;
constexpr int kMargin = 3;
// Two neighbours aligned with margins are apart by both margins.
constexpr int kGap = 2 * kMargin;
// The controls inside are placed by hand and end at 131 at most (10 + 121 or 62 + 69), which
// leaves 9 pixels to the right edge.
constexpr int kOptionsWidth = 140;

// The controls are placed for Tahoma's narrow letters; where it is missing a condensed face keeps
// the captions inside their places.
QFont DesignedFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPointSize(8);
    return font;
}

// Returns the control with its own type, so that creating, naming and placing it can be nested in
// one expression.
template <typename Control>
Control* Named(Control* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

QWidget* Panel(QWidget* parent, const char* name)
{
    return Named(new QWidget(parent), name);
}

// Buttons start disabled; ShowState enables them as the window's state allows.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setFixedSize(75, 24);
    button->setEnabled(false);
    return button;
}

// Labels take the size of their text.
QLabel* PlacedLabel(QWidget* parent, const char* name, const QString& caption, int left, int top)
{
    auto* label = Named(new QLabel(caption, parent), name);
    label->move(left, top);
    // No layout manages these labels, so without this call they would keep a default size
    // unrelated to their text.
    label->adjustSize();
    return label;
}

// For controls in a parent without a layout; the coordinates are pixels from the parent's top left
// corner.
template <typename Control>
Control* Placed(Control* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

// Read-only rather than disabled, so the text can still be selected and copied.
QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name, const QString& text, int top)
{
    auto* edit = Placed(Named(new QLineEdit(text, parent), name), 10, top, 121, 21);
    edit->setReadOnly(true);
    return edit;
}

QCheckBox* TickedBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = Named(new QCheckBox(caption, parent), name);
    box->setChecked(true);
    return box;
}

}  // namespace

// Builds the window from top to bottom, and the order counts: each panel must exist before it is
// added, the status bar needs the central widget, the process log needs memLog, and SetTabOrder
// needs all the controls it links.
void TForm2::CreateControls()
{
    // Set before any control exists, because PlacedLabel measures its text at once and would
    // otherwise size the labels for another font.
    setFont(DesignedFont());
    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    CreateTopPanel();
    column->addWidget(pnlTop);

    Splitter1 = Named(new QSplitter(Qt::Vertical, client), "Splitter1");
    Splitter1->setHandleWidth(kSplitterHeight);
    Splitter1->setChildrenCollapsible(false);
    CreateOptions();
    CreateSourceFiles();
    CreateBottomPanel();
    // The order of adding gives the indexes used below: 0 is the upper part, 1 the log.
    Splitter1->addWidget(pnlSecond);
    Splitter1->addWidget(pnlBottom);
    // The log keeps its height; the source files take what the window gains or loses.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({kSecondHeight, kBottomHeight});
    column->addWidget(Splitter1, 1);

    CreateStatusBar();
    column->addWidget(StatusBar1);

    CreateMenu();
    log_ = std::make_unique<app::ProcessLog>(*memLog);
    SetTabOrder();
    // The designed height leaves out the menu bar, so its height is added; CreateMenu has to run
    // first for the hint to take in the menus.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    edtSourceDir->setFocus();
}

void TForm2::CreateTopPanel()
{
    pnlTop = Panel(this, "pnlTop");
    pnlTop->setFixedHeight(kTopHeight);
    auto* row = new QHBoxLayout(pnlTop);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(kGap);
    edtSourceDir = Named(new QLineEdit(pnlTop), "edtSourceDir");
    // With the margins of 3 above and below, 24 fills the panel's 30 exactly; the buttons are
    // equally high.
    edtSourceDir->setFixedHeight(24);
    btnBrowse = Button(pnlTop, "btnBrowse", QStringLiteral("Browse…"));
    // Browsing needs neither a folder nor a listing, so unlike its neighbours this button is
    // usable from the start.
    btnBrowse->setEnabled(true);
    btnSearch = Button(pnlTop, "btnSearch", QStringLiteral("Search"));
    btnStartServer = Button(pnlTop, "btnStartServer", QStringLiteral("Start Bridge"));
    btnStopServer = Button(pnlTop, "btnStopServer", QStringLiteral("Stop Bridge"));
    // Only the edit stretches; the buttons keep their 75 pixels.
    row->addWidget(edtSourceDir, 1);
    row->addWidget(btnBrowse);
    row->addWidget(btnSearch);
    row->addWidget(btnStartServer);
    row->addWidget(btnStopServer);
}

void TForm2::CreateOptions()
{
    pnlSecond = Panel(this, "pnlSecond");
    GroupBox1 = Named(new QGroupBox(QStringLiteral(" Options "), pnlSecond), "GroupBox1");
    GroupBox1->setFixedWidth(kOptionsWidth);
    Label3 = PlacedLabel(GroupBox1, "Label3", QStringLiteral("File type:"), 11, 25);
    ComboBox1 = Placed(Named(new QComboBox(GroupBox1), "ComboBox1"), 62, 22, 69, 21);
    for (const char* fileType : app::kFileTypeNames) {
        ComboBox1->addItem(QString::fromLatin1(fileType));
        // The box is only 69 pixels wide, so the full name is also given as the item's tool tip.
        ComboBox1->setItemData(ComboBox1->count() - 1, QString::fromLatin1(fileType), Qt::ToolTipRole);
    }
    // The box keeps its narrow place; its list opens wide enough for the longer names.
    ComboBox1->view()->setMinimumWidth(ComboBox1->view()->sizeHintForColumn(0) + 2 * kMargin);
    connect(ComboBox1, &QComboBox::currentTextChanged, ComboBox1, &QWidget::setToolTip);
    ComboBox1->setCurrentIndex(0);
    // The first addItem already made entry 0 current, before the connection above existed, and
    // selecting 0 again emits nothing. The first tool tip therefore has to be set by hand.
    ComboBox1->setToolTip(ComboBox1->currentText());
    chbSearchInSubDirs = Placed(TickedBox(GroupBox1, "chbSearchInSubDirs",
                                          QStringLiteral("Search in subdirs")), 10, 48, 107, 15);
    chbStopOnDisconnect = Placed(TickedBox(GroupBox1, "chbStopOnDisconnect",
                                           QStringLiteral("Stop on disconnect")), 10, 68, 121, 17);
    Label2 = PlacedLabel(GroupBox1, "Label2", QStringLiteral("Mail Server:"), 11, 92);
    Edit2 = ReadOnlyEdit(GroupBox1, "Edit2", QStringLiteral("LOCALHOST"), 109);
    Edit1 = ReadOnlyEdit(GroupBox1, "Edit1", QStringLiteral("127.0.0.1"), 133);
    // Starts empty. The three edits are 24 apart and 21 high, which leaves 3 pixels between them.
    edtIP = ReadOnlyEdit(GroupBox1, "edtIP", QString(), 157);
    CreateAccountOptions();
}

// The bridge account and port, under the server addresses.
void TForm2::CreateAccountOptions()
{
    // Each caption starts 3 pixels below the top of its field, to line up with the text inside:
    // 187 beside 184, 211 beside 208, 256 beside 253.
    Label4 = PlacedLabel(GroupBox1, "Label4", QStringLiteral("User:"), 11, 187);
    edtUserName = Placed(Named(new QLineEdit(QStringLiteral("mailferry"), GroupBox1), "edtUserName"),
                         62, 184, 69, 21);
    Label5 = PlacedLabel(GroupBox1, "Label5", QStringLiteral("Password:"), 11, 211);
    edtPassword = Placed(Named(new QLineEdit(GroupBox1), "edtPassword"), 62, 208, 69, 21);
    edtPassword->setEchoMode(QLineEdit::Password);
    chbShowPassword = Placed(Named(new QCheckBox(QStringLiteral("Show"), GroupBox1),
                                   "chbShowPassword"), 62, 234, 69, 17);
    Label6 = PlacedLabel(GroupBox1, "Label6", QStringLiteral("Port:"), 11, 256);
    spnPort = Placed(Named(new QSpinBox(GroupBox1), "spnPort"), 62, 253, 69, 21);
    // The range must come before the value: a new spin box ends at 99 and would cut a port such as
    // 110 down to 99.
    spnPort->setRange(1, 65535);
    spnPort->setValue(app::DefaultPop3Port(app::ProcessPortPrivileges()));
    CreateListenOptions();
}

// Under the port: whether other computers may connect, and a plain warning while they may.
void TForm2::CreateListenOptions()
{
    chbOnlyThisComputer = Placed(TickedBox(GroupBox1, "chbOnlyThisComputer",
                                           QStringLiteral("Only this computer")), 10, 280, 121, 17);
    lblNetworkWarning = Placed(Named(new QLabel(QStringLiteral(
                                         "Other computers on the network can connect."),
                                     GroupBox1), "lblNetworkWarning"), 10, 299, 121, 28);
    lblNetworkWarning->setWordWrap(true);
    // The box starts ticked, so the warning starts hidden. Its place, 299 to 327, stays reserved,
    // since nothing here moves up; the IMAP box follows at 330.
    lblNetworkWarning->setHidden(chbOnlyThisComputer->isChecked());
    CreateImapOptions();
}

// Below: the IMAP service beside POP3, which keeps the folder tree, and its port.
void TForm2::CreateImapOptions()
{
    // The caption has two lines, hence the height of 30; the box ends at 360, above the port's row
    // at 364.
    chbServeImap = Placed(Named(new QCheckBox(QStringLiteral("Also serve IMAP\n(keeps folders)"), GroupBox1),
                                "chbServeImap"),
                          10, 330, 121, 30);
    LabelImapPort = PlacedLabel(GroupBox1, "LabelImapPort", QStringLiteral("IMAP port:"), 11, 367);
    spnImapPort = Placed(Named(new QSpinBox(GroupBox1), "spnImapPort"), 62, 364, 69, 21);
    spnImapPort->setRange(1, 65535);
    spnImapPort->setValue(app::DefaultImapPort(app::ProcessPortPrivileges()));
    // Matches the unticked box. ShowState enables the port only while the box is ticked and the
    // settings are unlocked.
    spnImapPort->setEnabled(false);
}

// Must run after CreateOptions, which makes pnlSecond and GroupBox1: the row built at the end puts
// the source files on the left and the options on the right.
void TForm2::CreateSourceFiles()
{
    GroupBox2 = Named(new QGroupBox(QStringLiteral(" Source files "), pnlSecond), "GroupBox2");
    auto* inside = new QVBoxLayout(GroupBox2);
    inside->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    lblFolderProblem = Named(new QLabel(GroupBox2), "lblFolderProblem");
    // A hidden widget takes no room in the layout, so the list begins at the top until there is a
    // problem to show.
    lblFolderProblem->hide();
    inside->addWidget(lblFolderProblem);
    ListBox1 = Named(new QListView(GroupBox2), "ListBox1");
    ListBox1->setFrameShape(QFrame::NoFrame);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one item and use its size for the rest, which keeps long listings
    // quick.
    ListBox1->setUniformItemSizes(true);
    messageListModel_ = new app::MessageListModel(messageList_, ListBox1);
    ListBox1->setModel(messageListModel_);
    inside->addWidget(ListBox1);
    lblOutcome = Named(new QLabel(GroupBox2), "lblOutcome");
    lblOutcome->setWordWrap(true);
    // Whatever is set here is read as HTML, so plain text has to be escaped first, as
    // ShowRunReport does.
    lblOutcome->setTextFormat(Qt::RichText);
    // Makes links usable by mouse and keyboard. Opening external links is off by default, so a
    // click only emits linkActivated.
    lblOutcome->setTextInteractionFlags(Qt::TextBrowserInteraction);
    inside->addWidget(lblOutcome);

    auto* row = new QHBoxLayout(pnlSecond);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(kGap);
    row->addWidget(GroupBox2, 1);
    row->addWidget(GroupBox1);
}

void TForm2::CreateBottomPanel()
{
    pnlBottom = Panel(this, "pnlBottom");
    auto* column = new QVBoxLayout(pnlBottom);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Label1 = Named(new QLabel(QStringLiteral("Process log:"), pnlBottom), "Label1");
    Label1->setContentsMargins(5, 0, 3, 0);
    column->addWidget(Label1);

    memLog = Named(new QPlainTextEdit(pnlBottom), "memLog");
    memLog->setReadOnly(true);
    // Allows selecting and copying by mouse and keyboard, but no editing.
    memLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without wrapping, each line of the log takes exactly one row.
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent yet; addLayout below gives it one. The nested layout puts margins around the
    // log alone and not around its caption.
    auto* logArea = new QVBoxLayout;
    logArea->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    logArea->addWidget(memLog);
    column->addLayout(logArea, 1);
}

void TForm2::CreateStatusBar()
{
    StatusBar1 = Named(new app::TStatusBar(centralWidget()), "StatusBar1");
    StatusBar1->setFixedHeight(kStatusBarHeight);
    StatusBar1->AddPanel(150, Qt::LeftToRight);
    StatusBar1->AddPanel(100, Qt::RightToLeft);
    StatusBar1->AddPanel(150, layoutDirection());

    // Belongs to the window and to no layout, so it keeps the size given here and has to be
    // positioned by hand.
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->resize(113, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    // Without this the bar would appear together with the window; ShowClientLoggedIn shows it and
    // ShowClientGone hides it again.
    ProgressBar1->hide();
}

void TForm2::CreateMenu()
{
    // QMainWindow creates the bar on the first call of menuBar and places it itself, so it is not
    // added to the column.
    MainMenu1 = Named(menuBar(), "MainMenu1");
    File1 = Named(MainMenu1->addMenu(QStringLiteral("&File")), "File1");
    SaveLog1 = Named(File1->addAction(QStringLiteral("Save &log…")), "SaveLog1");
    Exit1 = Named(File1->addAction(QStringLiteral("E&xit")), "Exit1");
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Help1 = Named(MainMenu1->addMenu(QStringLiteral("&Help")), "Help1");
    ClientSetup1 = Named(Help1->addAction(QStringLiteral("&Set up your mail client…")),
                         "ClientSetup1");
    About1 = Named(Help1->addAction(QStringLiteral("&About Vantrel Mailferry")), "About1");
}

void TForm2::SetTabOrder()
{
    // Not the order on screen: Start Bridge comes before Search, and the three address fields run
    // from the bottom up. A new control needs its place in this array.
    QWidget* const order[] = {
        edtSourceDir, btnBrowse, btnStartServer, btnSearch, btnStopServer,
        chbSearchInSubDirs, chbStopOnDisconnect, edtIP, Edit1, Edit2, ComboBox1,
        edtUserName, edtPassword, chbShowPassword, spnPort, chbOnlyThisComputer, chbServeImap,
        spnImapPort,
        ListBox1, memLog,
    };
    // Each call links one control to the next, so the pairs must be set from front to back; the 20
    // controls give 19 links.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// The window's controls as designed: kinds, captions, places, sizes and initial states.
#include "gui/main_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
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
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "delivery/entry_kinds.h"
#include "gui/message_list_model.h"
#include "bridge/port_default.h"
#include "gui/process_log.h"
#include "gui/status_bar.h"

namespace {

// Designed at 96 pixels per inch.
constexpr int kClientWidth = 629;
constexpr int kClientHeight = 582;
constexpr int kTopHeight = 30;
constexpr int kSecondHeight = 394;
constexpr int kSplitterHeight = 6;
constexpr int kBottomHeight = 132;
constexpr int kStatusBarHeight = 20;
constexpr int kMargin = 3;
// Two neighbours aligned with margins are apart by both margins.
constexpr int kGap = 2 * kMargin;
// Rows of the message list laid out in one turn of the event loop: a few milliseconds of work.
constexpr int kRowsLaidOutAtOnce = 10000;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 24;
// The Options group: its width, where its fields begin and where its controls end, as designed.
constexpr int kOptionsWidth = 140;
constexpr int kFieldLeft = 62;
constexpr int kOptionsRight = 131;
constexpr int kLabelLeft = 11;
// A label stands this much below the top of the field it names.
constexpr int kLabelDrop = 3;
// Between a label and its field, at the least.
constexpr int kLabelGap = 4;

// The controls are placed for Tahoma's narrow letters; where it is missing a condensed face keeps
// the captions inside their places. Other fonts widen the controls that need it.
QFont DesignedFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPointSize(8);
    return font;
}

// The names the file type box shows, for lupdate alone: the box translates each file type by its
// name, and the patterns stay as they are in every language.
[[maybe_unused]] const char* const kShownFileTypes[] = {
    QT_TRANSLATE_NOOP("TForm2", "mbox files"),
    QT_TRANSLATE_NOOP("TForm2", "Maildir folders"),
    QT_TRANSLATE_NOOP("TForm2", "Outlook data files (*.PST, *.OST)"),
    QT_TRANSLATE_NOOP("TForm2", "All mail files"),
};

template <typename Control>
Control* Named(Control* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// What assistive technology says of a control: its name, and what it is for.
template <typename Control>
Control* Described(Control* control, const QString& name, const QString& description)
{
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
    return control;
}

QWidget* Panel(QWidget* parent, const char* name)
{
    return Named(new QWidget(parent), name);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setEnabled(false);
    return button;
}

QLabel* OptionLabel(QWidget* parent, const char* name, const QString& caption)
{
    return Named(new QLabel(caption, parent), name);
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* edit = Named(new QLineEdit(text, parent), name);
    edit->setReadOnly(true);
    return edit;
}

QCheckBox* TickedBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = Named(new QCheckBox(caption, parent), name);
    box->setChecked(true);
    return box;
}

// The width a push button needs to show caption inside its frame and the style's margins.
int ButtonWidthFor(const QPushButton& button, const QString& caption)
{
    const QStyle& style = *button.style();
    return button.fontMetrics().size(Qt::TextShowMnemonic, caption).width() +
           2 * style.pixelMetric(QStyle::PM_ButtonMargin) +
           2 * style.pixelMetric(QStyle::PM_DefaultFrameWidth);
}

// The least height a one-line field needs for its text.
int FieldHeight(const QWidget& field)
{
    return field.minimumSizeHint().height();
}

}  // namespace

void TForm2::CreateControls()
{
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
    Splitter1->addWidget(pnlSecond);
    Splitter1->addWidget(pnlBottom);
    // The log keeps its height; the source files take what the window gains or loses.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    column->addWidget(Splitter1, 1);

    CreateStatusBar();
    column->addWidget(StatusBar1);

    CreateMenu();
    log_ = std::make_unique<app::ProcessLog>(*memLog);
    SetTabOrder();
    FitControlsToText();
    // The window grows by what the fitted controls grew, so that the log keeps its height.
    const int secondHeight = std::max(kSecondHeight, pnlSecond->minimumSizeHint().height());
    Splitter1->setSizes({secondHeight, kBottomHeight});
    const int grown = secondHeight - kSecondHeight + pnlTop->height() - kTopHeight +
                      StatusBar1->height() - kStatusBarHeight;
    const QSize designed(kClientWidth, kClientHeight + grown + menuBar()->sizeHint().height());
    resize(designed.expandedTo(minimumSizeHint()));
    edtSourceDir->setFocus();
    controlsMade_ = true;
}

void TForm2::CreateTopPanel()
{
    pnlTop = Panel(this, "pnlTop");
    auto* row = new QHBoxLayout(pnlTop);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(kGap);
    edtSourceDir =
        Described(Named(new QLineEdit(pnlTop), "edtSourceDir"), tr("Folder of the mail files"),
                  tr("The folder whose mail files are searched and served; type it, "
                     "choose it with Browse… or drop it on the window"));
    btnBrowse = Button(pnlTop, "btnBrowse", tr("Browse…"));
    btnBrowse->setEnabled(true);
    btnSearch = Button(pnlTop, "btnSearch", tr("Search"));
    btnStartServer = Button(pnlTop, "btnStartServer", tr("Start Bridge"));
    btnStopServer = Button(pnlTop, "btnStopServer", tr("Stop Bridge"));
    Described(btnBrowse, tr("Browse…"), tr("Chooses the folder of the mail files"));
    Described(btnSearch, tr("Search"),
              tr("Lists and checks the mail files of the folder; aborts a search "
                 "under way"));
    Described(btnStartServer, tr("Start Bridge"), tr("Serves the listed messages to mail clients"));
    Described(btnStopServer, tr("Stop Bridge"), tr("Stops serving"));
    row->addWidget(edtSourceDir, 1);
    row->addWidget(btnBrowse);
    row->addWidget(btnSearch);
    row->addWidget(btnStartServer);
    row->addWidget(btnStopServer);
}

void TForm2::CreateOptions()
{
    pnlSecond = Panel(this, "pnlSecond");
    GroupBox1 = Named(new QGroupBox(tr(" Options "), pnlSecond), "GroupBox1");
    Described(GroupBox1, tr("Options"), tr("What is searched and how the bridge serves it"));
    Label3 = OptionLabel(GroupBox1, "Label3", tr("File type:"));
    ComboBox1 = Described(Named(new QComboBox(GroupBox1), "ComboBox1"), tr("File type"),
                          tr("The kind of mail files the search lists"));
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The item data is the kind's key, which settings keep and the search asks for.
    for (const delivery::FileType& fileType : delivery::FileTypes()) {
        const QString shown = tr(fileType.Label.c_str());
        ComboBox1->addItem(shown, QString::fromStdString(fileType.Key));
        ComboBox1->setItemData(ComboBox1->count() - 1, shown, Qt::ToolTipRole);
    }
    connect(ComboBox1, &QComboBox::currentTextChanged, ComboBox1, &QWidget::setToolTip);
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setToolTip(ComboBox1->currentText());
    chbSearchInSubDirs = Described(
        TickedBox(GroupBox1, "chbSearchInSubDirs", tr("Search in subdirs")),
        tr("Search in subdirs"), tr("The search also lists the folders inside the folder"));
    chbStopOnDisconnect =
        Described(TickedBox(GroupBox1, "chbStopOnDisconnect", tr("Stop on disconnect")),
                  tr("Stop on disconnect"),
                  tr("The bridge stops a second after a client that downloaded disconnects"));
    Label2 = OptionLabel(GroupBox1, "Label2", tr("Mail Server:"));
    Edit2 = Described(ReadOnlyEdit(GroupBox1, "Edit2", QStringLiteral("LOCALHOST")),
                      tr("Mail server name"),
                      tr("The server name a mail client on this computer enters"));
    Edit1 = Described(ReadOnlyEdit(GroupBox1, "Edit1", QStringLiteral("127.0.0.1")),
                      tr("Mail server address"),
                      tr("The server address a mail client on this computer enters"));
    edtIP =
        Described(ReadOnlyEdit(GroupBox1, "edtIP", QString()), tr("Network address"),
                  tr("This computer's address, which a mail client on another computer enters"));
    CreateAccountOptions();
}

// The bridge account and port, under the server addresses.
void TForm2::CreateAccountOptions()
{
    Label4 = OptionLabel(GroupBox1, "Label4", tr("User:"));
    edtUserName =
        Described(Named(new QLineEdit(QStringLiteral("mailferry"), GroupBox1), "edtUserName"),
                  tr("User name"), tr("The user name of the bridge account"));
    Label5 = OptionLabel(GroupBox1, "Label5", tr("Password:"));
    edtPassword = Described(Named(new QLineEdit(GroupBox1), "edtPassword"), tr("Password"),
                            tr("The password of the bridge account, which the mail client gives"));
    edtPassword->setEchoMode(QLineEdit::Password);
    chbShowPassword = Described(Named(new QCheckBox(tr("Show"), GroupBox1), "chbShowPassword"),
                                tr("Show password"), tr("Shows the password as typed"));
    Label6 = OptionLabel(GroupBox1, "Label6", tr("Port:"));
    spnPort = Described(Named(new QSpinBox(GroupBox1), "spnPort"), tr("POP3 port"),
                        tr("The port the bridge serves POP3 at"));
    spnPort->setRange(1, 65535);
    spnPort->setValue(app::DefaultPop3Port(app::ProcessPortPrivileges()));
    Label4->setBuddy(edtUserName);
    Label5->setBuddy(edtPassword);
    Label6->setBuddy(spnPort);
    Label3->setBuddy(ComboBox1);
    CreateListenOptions();
}

// Under the port: whether other computers may connect, and a plain warning while they may.
void TForm2::CreateListenOptions()
{
    chbOnlyThisComputer =
        Described(TickedBox(GroupBox1, "chbOnlyThisComputer", tr("Only this computer")),
                  tr("Only this computer"), tr("Only mail clients on this computer can connect"));
    lblNetworkWarning =
        Described(Named(new QLabel(tr("Other computers on the network can connect."), GroupBox1),
                        "lblNetworkWarning"),
                  tr("Network warning"), tr("Shown while other computers can connect"));
    lblNetworkWarning->setWordWrap(true);
    lblNetworkWarning->setHidden(chbOnlyThisComputer->isChecked());
    CreateImapOptions();
}

// Below: the IMAP service beside POP3, which keeps the folder tree, and its port.
void TForm2::CreateImapOptions()
{
    chbServeImap = Described(
        Named(new QCheckBox(tr("Also serve IMAP\n(keeps folders)"), GroupBox1), "chbServeImap"),
        tr("Also serve IMAP"), tr("Serves the messages over IMAP as well, each folder a mailbox"));
    LabelImapPort = OptionLabel(GroupBox1, "LabelImapPort", tr("IMAP port:"));
    spnImapPort = Described(Named(new QSpinBox(GroupBox1), "spnImapPort"), tr("IMAP port"),
                            tr("The port the bridge serves IMAP at"));
    spnImapPort->setRange(1, 65535);
    spnImapPort->setValue(app::DefaultImapPort(app::ProcessPortPrivileges()));
    spnImapPort->setEnabled(false);
    LabelImapPort->setBuddy(spnImapPort);
    CreateTlsOptions();
}

// Last: TLS, and the way to its settings.
void TForm2::CreateTlsOptions()
{
    chbTls = Described(Named(new QCheckBox(tr("Encrypt with TLS"), GroupBox1), "chbTls"),
                       tr("Encrypt with TLS"),
                       tr("Offers TLS to mail clients on this computer too; other computers always "
                          "get it"));
    btnTlsSettings = Described(Button(GroupBox1, "btnTlsSettings", tr("TLS…")), tr("TLS settings"),
                               tr("Requiring TLS, the TLS ports, the certificate and its fingerprint"));
    btnTlsSettings->setEnabled(true);
    TlsSettings1 = new app::TlsDialog(this);
    TlsSettings1->spnPop3sPort->setValue(app::DefaultPop3sPort(app::ProcessPortPrivileges()));
    TlsSettings1->spnImapsPort->setValue(app::DefaultImapsPort(app::ProcessPortPrivileges()));
}

void TForm2::CreateSourceFiles()
{
    GroupBox2 = Named(new QGroupBox(tr(" Source files "), pnlSecond), "GroupBox2");
    Described(GroupBox2, tr("Source files"), tr("The messages the search found"));
    auto* inside = new QVBoxLayout(GroupBox2);
    inside->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    lblFolderProblem = Named(new QLabel(GroupBox2), "lblFolderProblem");
    Described(lblFolderProblem, tr("Folder problem"),
              tr("Why the typed folder cannot be searched"));
    lblFolderProblem->hide();
    inside->addWidget(lblFolderProblem);
    ListBox1 =
        Described(Named(new QListView(GroupBox2), "ListBox1"), tr("Messages"),
                  tr("The messages to serve; select one to see its subject, sender, date and size, "
                     "double-click it to read it"));
    ListBox1->setFrameShape(QFrame::NoFrame);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setUniformItemSizes(true);
    // A million rows are laid out a batch at a time between other events, not all at once.
    ListBox1->setLayoutMode(QListView::Batched);
    ListBox1->setBatchSize(kRowsLaidOutAtOnce);
    messageListModel_ = new app::MessageListModel(messageList_, ListBox1);
    ListBox1->setModel(messageListModel_);
    inside->addWidget(ListBox1);
    lblSelectedMessage =
        Described(Named(new QLabel(GroupBox2), "lblSelectedMessage"), tr("Selected message"),
                  tr("The subject, sender, date and size of the selected message"));
    lblSelectedMessage->setTextFormat(Qt::PlainText);
    lblSelectedMessage->setWordWrap(true);
    lblSelectedMessage->hide();
    inside->addWidget(lblSelectedMessage);
    lblOutcome = Described(Named(new QLabel(GroupBox2), "lblOutcome"), tr("Outcome"),
                           tr("What the search found and what the bridge did"));
    lblOutcome->setWordWrap(true);
    lblOutcome->setTextFormat(Qt::RichText);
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
    Label1 = Named(new QLabel(tr("Process log:"), pnlBottom), "Label1");
    Label1->setContentsMargins(5, 0, 3, 0);
    column->addWidget(Label1);

    memLog = Described(Named(new QPlainTextEdit(pnlBottom), "memLog"), tr("Process log"),
                       tr("What the bridge did, line by line, read-only"));
    memLog->setReadOnly(true);
    memLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label1->setBuddy(memLog);
    auto* logArea = new QVBoxLayout;
    logArea->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    logArea->addWidget(memLog);
    column->addLayout(logArea, 1);
}

void TForm2::CreateStatusBar()
{
    StatusBar1 = Described(Named(new app::TStatusBar(centralWidget()), "StatusBar1"), tr("Status"),
                           tr("The number of messages and the progress of a download"));
    StatusBar1->AddPanel(150, Qt::LeftToRight);
    StatusBar1->AddPanel(100, Qt::RightToLeft);
    StatusBar1->AddPanel(150, layoutDirection());

    ProgressBar1 = Described(Named(new QProgressBar(this), "ProgressBar1"), tr("Progress"),
                             tr("How many of the messages the client has downloaded"));
    ProgressBar1->resize(113, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
}

void TForm2::CreateMenu()
{
    MainMenu1 = Named(menuBar(), "MainMenu1");
    File1 = Named(MainMenu1->addMenu(tr("&File")), "File1");
    SaveLog1 = Named(File1->addAction(tr("Save &log…")), "SaveLog1");
    Exit1 = Named(File1->addAction(tr("E&xit")), "Exit1");
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Help1 = Named(MainMenu1->addMenu(tr("&Help")), "Help1");
    ClientSetup1 = Named(Help1->addAction(tr("&Set up your mail client…")), "ClientSetup1");
    About1 = Named(Help1->addAction(tr("&About Vantrel Mailferry")), "About1");
}

void TForm2::SetTabOrder()
{
    QWidget* const order[] = {
        edtSourceDir, btnBrowse, btnStartServer, btnSearch, btnStopServer,
        chbSearchInSubDirs, chbStopOnDisconnect, edtIP, Edit1, Edit2, ComboBox1,
        edtUserName, edtPassword, chbShowPassword, spnPort, chbOnlyThisComputer, chbServeImap,
        spnImapPort, chbTls, btnTlsSettings,
        ListBox1, memLog,
    };
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QStringList TForm2::ItemsPanelTexts()
{
    // Room for an archive of millions of messages.
    return {tr("Checking %1 of %2").arg(9999999).arg(9999999), tr("Items: %1").arg(9999999),
            tr("Searching...")};
}

QStringList TForm2::ProgressLabelTexts()
{
    return {tr("  Progress"), tr("  Stopping…")};
}

// Where a caption fits in its designed place the place stays; where it does not, the control
// grows, and the controls after it move aside, so that nothing is cut nor overlaps whatever the
// font and the language.
void TForm2::FitControlsToText()
{
    FitTopPanelToText();
    FitOptionsToText();
    StatusBar1->setFixedHeight(
        std::max(kStatusBarHeight, StatusBar1->fontMetrics().height() + 2 * kMargin));
    StatusBar1->WidenPanelFor(app::ItemsPanel, ItemsPanelTexts());
    StatusBar1->WidenPanelFor(app::ProgressLabelPanel, ProgressLabelTexts());
}

void TForm2::FitTopPanelToText()
{
    const std::pair<QPushButton*, QStringList> captions[] = {
        {btnBrowse, {tr("Browse…")}},
        {btnSearch, {tr("Search"), tr("Abort")}},
        {btnStartServer, {tr("Start Bridge")}},
        {btnStopServer, {tr("Stop Bridge"), tr("Stop Now")}},
    };
    const int height = std::max(kButtonHeight, btnSearch->fontMetrics().height() + 4 * 2);
    for (const auto& [button, texts] : captions) {
        int width = kButtonWidth;
        for (const QString& text : texts) width = std::max(width, ButtonWidthFor(*button, text));
        button->setFixedSize(width, height);
    }
    edtSourceDir->setFixedHeight(height);
    pnlTop->setFixedHeight(std::max(kTopHeight, height + 2 * kMargin));
}

namespace {

// One control of the Options group in its designed place, with the label before it, if any.
struct OptionRow {
    QLabel* label;
    QWidget* control;
    QRect designed;  // a width of 0: as wide as its text
};

// The least width control needs to show its text; 0 for one that wraps or scrolls its text.
int NeededWidth(const QWidget& control)
{
    if (auto* label = qobject_cast<const QLabel*>(&control))
        return label->wordWrap() ? 0 : label->sizeHint().width();
    if (auto* edit = qobject_cast<const QLineEdit*>(&control)) {
        if (!edit->isReadOnly()) return 0;
        // The network address may grow to the longest address there is.
        const QString longest = edit->objectName() == QLatin1String("edtIP")
                                    ? QStringLiteral("255.255.255.255")
                                    : edit->text();
        return edit->fontMetrics().horizontalAdvance(longest) + 2 * kMargin + 4;
    }
    return control.sizeHint().width();
}

int NeededHeight(const QWidget& control, int width)
{
    if (auto* label = qobject_cast<const QLabel*>(&control); label && label->wordWrap())
        return label->heightForWidth(width);
    if (qobject_cast<const QLabel*>(&control) || qobject_cast<const QCheckBox*>(&control))
        return control.sizeHint().height();
    return FieldHeight(control);
}

}  // namespace

void TForm2::FitOptionsToText()
{
    const OptionRow rows[] = {
        {Label3, ComboBox1, {62, 22, 69, 21}},
        {nullptr, chbSearchInSubDirs, {10, 48, 107, 15}},
        {nullptr, chbStopOnDisconnect, {10, 68, 121, 17}},
        {nullptr, Label2, {11, 92, 0, 13}},
        {nullptr, Edit2, {10, 109, 121, 21}},
        {nullptr, Edit1, {10, 133, 121, 21}},
        {nullptr, edtIP, {10, 157, 121, 21}},
        {Label4, edtUserName, {62, 184, 69, 21}},
        {Label5, edtPassword, {62, 208, 69, 21}},
        {nullptr, chbShowPassword, {62, 234, 69, 17}},
        {Label6, spnPort, {62, 253, 69, 21}},
        {nullptr, chbOnlyThisComputer, {10, 280, 121, 17}},
        {nullptr, lblNetworkWarning, {10, 299, 121, 28}},
        {nullptr, chbServeImap, {10, 330, 121, 30}},
        {LabelImapPort, spnImapPort, {62, 364, 69, 21}},
        {nullptr, chbTls, {10, 390, 121, 17}},
        {nullptr, btnTlsSettings, {62, 410, 69, 23}},
    };
    // The field column begins after the longest label; the group ends after the widest control.
    int fieldLeft = kFieldLeft;
    for (const OptionRow& row : rows)
        if (row.label)
            fieldLeft = std::max(fieldLeft, kLabelLeft + row.label->sizeHint().width() + kLabelGap);
    const auto leftOf = [&](const OptionRow& row) {
        return row.designed.x() >= kFieldLeft ? row.designed.x() + fieldLeft - kFieldLeft
                                              : row.designed.x();
    };
    int right = kOptionsRight;
    for (const OptionRow& row : rows)
        right = std::max(
            {right, leftOf(row) + row.designed.width(), leftOf(row) + NeededWidth(*row.control)});

    int shift = 0;  // what the rows above have grown in height
    int bottom = 0;
    for (const OptionRow& row : rows) {
        const int left = leftOf(row);
        // Fields stretch with the group; a check box's caption keeps its place.
        const bool toTheEdge =
            row.designed.right() + 1 == kOptionsRight && !qobject_cast<QCheckBox*>(row.control);
        const int width =
            toTheEdge ? right - left : std::max(row.designed.width(), NeededWidth(*row.control));
        const int labelHeight = row.label ? row.label->sizeHint().height() + kLabelDrop : 0;
        const int height =
            std::max({row.designed.height(), NeededHeight(*row.control, width), labelHeight});
        const int top = row.designed.y() + shift;
        row.control->setGeometry(left, top, width, height);
        if (row.label)
            row.label->setGeometry(
                QRect(QPoint(kLabelLeft, top + kLabelDrop), row.label->sizeHint()));
        shift += height - row.designed.height();
        bottom = top + height;
    }
    GroupBox1->setFixedWidth(right + kOptionsWidth - kOptionsRight);
    GroupBox1->setMinimumHeight(bottom + kMargin);
}

void TForm2::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange && controlsMade_) FitControlsToText();
}

/*
 * Builds the main window afresh in each test and checks it against fixed expectations: its
 * controls, their places, texts and starting states, then its behaviour once shown. Tests of
 * starting state read a window that is constructed but not shown, while those about layout, focus,
 * clicks and closing first wait until the window system has exposed or activated it. The last test
 * also starts the POP3 server on a free port and checks from outside that leaving the window
 * closes that port.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

#include "app/local_address.h"
#include "app/main_window.h"
#include "app/port_default.h"
#include "app/process_log.h"
#include "app/status_bar.h"
#include "tests/support/loopback_client.h"

namespace {

// Tries one widget class after another and returns the text a user would read. Check boxes and
// push buttons both match QAbstractButton. A panel, list view, splitter, status bar or progress
// bar matches none and gives an empty string, which is what their rows in controls_data() expect.
QString ShownText(const QWidget* control)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    if (auto* list = qobject_cast<const QComboBox*>(control)) return list->currentText();
    if (auto* spin = qobject_cast<const QSpinBox*>(control)) return QString::number(spin->value());
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(control)) return memo->toPlainText();
    return {};
}

// Activation comes from the window system some time after show(), and QApplication::focusWidget()
// is null until the window is active, so tests that look at focus must wait here first.
void ShowAndActivate(TForm2& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void optionsGroupPlaces_data();
    void optionsGroupPlaces();
    void options();
    void windowParts();
    void statusBar();
    void layout();
    void tabOrder();
    void startsWithFocusInFolderAndShowsAddress();
    void showPassword();
    void progressBarFollowsPanel_data();
    void progressBarFollowsPanel();
    void leavingStopsTheServer_data();
    void leavingStopsTheServer();
};

void MainWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    // The name serves twice, as the row's label in the test output and as the object name to look
    // up. The texts are read as UTF-8, so the "…" in a caption compares correctly.
    const auto row = [](const char* name, const char* kind, const char* text, bool enabled) {
        QTest::newRow(name) << name << kind << text << enabled;
    };
    row("pnlTop", "QWidget", "", true);
    row("edtSourceDir", "QLineEdit", "", true);
    row("btnBrowse", "QPushButton", "Browse…", true);
    row("btnSearch", "QPushButton", "Search", false);
    row("btnStartServer", "QPushButton", "Start Bridge", false);
    row("btnStopServer", "QPushButton", "Stop Bridge", false);
    row("pnlSecond", "QWidget", "", true);
    row("GroupBox1", "QGroupBox", " Options ", true);
    row("Label3", "QLabel", "File type:", true);
    row("ComboBox1", "QComboBox", "*.EML", true);
    row("chbSearchInSubDirs", "QCheckBox", "Search in subdirs", true);
    row("chbStopOnDisconnect", "QCheckBox", "Stop on disconnect", true);
    row("Label2", "QLabel", "Mail Server:", true);
    row("Edit2", "QLineEdit", "LOCALHOST", true);
    row("Edit1", "QLineEdit", "127.0.0.1", true);
    // Empty because the window is only constructed here; the address appears once it is shown, as
    // startsWithFocusInFolderAndShowsAddress() checks.
    row("edtIP", "QLineEdit", "", true);
    row("Label4", "QLabel", "User:", true);
    row("edtUserName", "QLineEdit", "mailferry", true);
    row("Label5", "QLabel", "Password:", true);
    row("edtPassword", "QLineEdit", "", true);
    row("chbShowPassword", "QCheckBox", "Show", true);
    row("Label6", "QLabel", "Port:", true);
    // The default port depends on whether this process may open privileged ports, so the expected
    // value is computed at run time and cannot go through row(), which takes fixed text.
    QTest::newRow("spnPort") << "spnPort" << "QSpinBox"
                             << QString::number(app::DefaultPop3Port(app::ProcessPortPrivileges()))
                             << true;
    row("chbOnlyThisComputer", "QCheckBox", "Only this computer", true);
    // The label has its text from the start although it is hidden; options() checks the hiding.
    row("lblNetworkWarning", "QLabel", "Other computers on the network can connect.", true);
    row("GroupBox2", "QGroupBox", " Source files ", true);
    row("lblFolderProblem", "QLabel", "", true);
    row("ListBox1", "QListView", "", true);
    row("Splitter1", "QSplitter", "", true);
    row("pnlBottom", "QWidget", "", true);
    row("Label1", "QLabel", "Process log:", true);
    row("memLog", "QPlainTextEdit", "", true);
    row("StatusBar1", "app::TStatusBar", "", true);
    row("ProgressBar1", "QProgressBar", "", true);
}

void MainWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    TForm2 window;
    const auto* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    // inherits() accepts the named class and anything derived from it, so "QWidget" admits any
    // kind of panel. A class in a namespace needs its full name, as in "app::TStatusBar".
    QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
    QCOMPARE(ShownText(control), text);
    QCOMPARE(control->isEnabled(), enabled);
}

void MainWindowTest::optionsGroupPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");

    // Each place is x, y, width and height within the parent. The list ends at 62 + 69 = 131 and
    // the edits at 10 + 121 = 131, so they share a right edge; changing one alone breaks that
    // line.
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(62, 22, 69, 21);
    QTest::newRow("chbSearchInSubDirs") << "chbSearchInSubDirs" << QRect(10, 48, 107, 15);
    QTest::newRow("chbStopOnDisconnect") << "chbStopOnDisconnect" << QRect(10, 68, 121, 17);
    QTest::newRow("Edit2") << "Edit2" << QRect(10, 109, 121, 21);
    QTest::newRow("Edit1") << "Edit1" << QRect(10, 133, 121, 21);
    QTest::newRow("edtIP") << "edtIP" << QRect(10, 157, 121, 21);
    QTest::newRow("chbOnlyThisComputer") << "chbOnlyThisComputer" << QRect(10, 280, 121, 17);
}

void MainWindowTest::optionsGroupPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);

    TForm2 window;
    // The search starts at the group and not at the window, so a control moved out of the group is
    // not found and fails the test.
    const auto* control = window.GroupBox1->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
}

void MainWindowTest::options()
{
    TForm2 window;
    QVERIFY(window.chbSearchInSubDirs->isChecked());
    QVERIFY(window.chbStopOnDisconnect->isChecked());
    QVERIFY(!window.chbShowPassword->isChecked());
    QVERIFY(window.chbOnlyThisComputer->isChecked());
    // isVisible() would be false for every control of a window not yet shown; isHidden() tells
    // whether this one would stay away when the window appears.
    QVERIFY(window.lblNetworkWarning->isHidden());
    QVERIFY(!window.ComboBox1->isEditable());
    const QStringList fileTypes{"*.EML", "*.EMLX", "*.MSG", "mbox files", "Maildir folders",
                                "All mail files"};
    // The count is compared before the items, so an extra file type at the end of the list fails
    // too.
    QCOMPARE(window.ComboBox1->count(), fileTypes.size());
    for (int i = 0; i < fileTypes.size(); ++i) QCOMPARE(window.ComboBox1->itemText(i), fileTypes[i]);
    for (const QLineEdit* address : {window.Edit2, window.Edit1, window.edtIP})
        QVERIFY(address->isReadOnly());
    QVERIFY(!window.edtUserName->isReadOnly());
    QCOMPARE(window.edtPassword->echoMode(), QLineEdit::Password);
    // Port 0, which asks the system to pick a port, cannot be entered.
    QCOMPARE(window.spnPort->minimum(), 1);
    QCOMPARE(window.spnPort->maximum(), 65535);
}

void MainWindowTest::windowParts()
{
    TForm2 window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantrel Mailferry"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("mailferry"));

    // A menu stands in its bar as its menuAction(). Comparing the whole list checks the order and
    // also that there is no further entry, so a new menu or menu item has to be added to these
    // lists.
    QCOMPARE(window.MainMenu1->actions(),
             (QList<QAction*>{window.File1->menuAction(), window.Help1->menuAction()}));
    QCOMPARE(window.File1->title(), QStringLiteral("&File"));
    QCOMPARE(window.File1->actions(), (QList<QAction*>{window.SaveLog1, window.Exit1}));
    QCOMPARE(window.SaveLog1->text(), QStringLiteral("Save &log…"));
    QCOMPARE(window.Exit1->text(), QStringLiteral("E&xit"));
    QCOMPARE(window.Exit1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QCOMPARE(window.Help1->title(), QStringLiteral("&Help"));
    QCOMPARE(window.Help1->actions(), (QList<QAction*>{window.ClientSetup1, window.About1}));
    QCOMPARE(window.ClientSetup1->text(), QStringLiteral("&Set up your mail client…"));
    QCOMPARE(window.About1->text(), QStringLiteral("&About Vantrel Mailferry"));

    QVERIFY(!window.Timer1->isActive());
    QCOMPARE(window.Timer1->interval(), 1000);

    QCOMPARE(window.ListBox1->model()->rowCount(), 0);
    QCOMPARE(window.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(window.MessageList().Count(), 0);
    QCOMPARE(window.MessageList().MaildropSize(), 0);
    QCOMPARE(window.btnSearchTag, 0);
    QCOMPARE(window.ListBox1Tag, 0);
    QCOMPARE(window.RetrievedCount.load(), 0);

    QVERIFY(window.memLog->isReadOnly());
    QCOMPARE(window.memLog->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(window.memLog->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(window.memLog->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(window.Log().Text(), QString());

    QVERIFY(!window.IdPOP3Server1.Active());
}

void MainWindowTest::statusBar()
{
    TForm2 window;
    const app::TStatusBar& bar = *window.StatusBar1;
    QCOMPARE(bar.PanelCount(), 3);
    const int widths[] = {150, 100, 150};
    for (int panel = 0; panel < 3; ++panel) {
        QCOMPARE(bar.PanelText(panel), QString());
        QCOMPARE(bar.PanelRect(panel).width(), widths[panel]);
    }
    // The first two panels have a fixed reading order; only the third follows the direction of the
    // window.
    QCOMPARE(bar.PanelReadingOrder(0), Qt::LeftToRight);
    QCOMPARE(bar.PanelReadingOrder(1), Qt::RightToLeft);
    QCOMPARE(bar.PanelReadingOrder(2), window.layoutDirection());

    // As a child of the status bar, the progress bar has its geometry in the same coordinates as
    // PanelRect(), which progressBarFollowsPanel() relies on.
    QCOMPARE(window.ProgressBar1->parentWidget(), window.StatusBar1);
    QVERIFY(window.ProgressBar1->isHidden());
    QCOMPARE(window.ProgressBar1->value(), 0);
    QVERIFY(!window.ProgressBar1->isTextVisible());
}

void MainWindowTest::layout()
{
    TForm2 window;
    window.show();
    // Layouts give the controls their final sizes when the window is shown, so the measurements
    // below are taken after that.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.centralWidget()->width(), 629);
    QCOMPARE(window.pnlTop->height(), 30);
    QCOMPARE(window.StatusBar1->height(), 20);
    QCOMPARE(window.pnlBottom->height(), 132);
    QCOMPARE(window.Splitter1->handleWidth(), 6);
    QCOMPARE(window.Splitter1->orientation(), Qt::Vertical);
    QCOMPARE(window.Splitter1->widget(0), window.pnlSecond);
    QCOMPARE(window.Splitter1->widget(1), window.pnlBottom);
    QCOMPARE(window.GroupBox1->width(), 140);

    // The three buttons sit right-aligned, in their order, the folder edit takes the rest.
    const QPushButton* buttons[] = {window.btnSearch, window.btnStartServer, window.btnStopServer};
    for (const QPushButton* button : buttons) QCOMPARE(button->size(), QSize(75, 24));
    // In Qt right() is x + width - 1, the last column inside the rectangle. For a panel 629 wide
    // the last column is 628, and a margin of 3 puts the button's right() at 625.
    QCOMPARE(window.btnStopServer->geometry().right(), window.pnlTop->width() - 1 - 3);
    QVERIFY(window.btnSearch->x() < window.btnStartServer->x());
    QVERIFY(window.btnStartServer->x() < window.btnStopServer->x());
    QCOMPARE(window.edtSourceDir->x(), 3);
    QVERIFY(window.edtSourceDir->geometry().right() < window.btnSearch->x());

    // Options at the right, source files left of them; the log lies under the label.
    QVERIFY(window.GroupBox2->geometry().right() < window.GroupBox1->x());
    // A widget's position is relative to its own parent, so the log's is mapped to pnlBottom
    // before it is compared with the label's.
    QVERIFY(window.Label1->geometry().bottom() < window.memLog->parentWidget()->mapTo(
                                                      window.pnlBottom, window.memLog->pos()).y());
    QVERIFY(window.StatusBar1->mapTo(&window, QPoint()).y() >
            window.pnlBottom->mapTo(&window, QPoint()).y());

    // A taller window gives its height to the source files; the log keeps its own.
    window.resize(window.width(), window.height() + 100);
    // A resize may take effect only after further events, so the check is repeated until it holds
    // or times out. With the 6 pixel handle, 394 + 6 + 132 = 532 grows to 632, and all 100 go to
    // the upper part.
    QTRY_COMPARE(window.pnlSecond->height(), 394 + 100);
    QCOMPARE(window.pnlBottom->height(), 132);
}

void MainWindowTest::tabOrder()
{
    TForm2 window;
    // This is the keyboard's order, not the one on screen: btnStartServer comes before btnSearch,
    // which stands left of it, and the three address fields run from the lowest to the highest.
    const QStringList expected = {
        "edtSourceDir", "btnBrowse", "btnStartServer", "btnSearch", "btnStopServer",
        "chbSearchInSubDirs", "chbStopOnDisconnect", "edtIP", "Edit1", "Edit2", "ComboBox1",
        "edtUserName", "edtPassword", "chbShowPassword", "spnPort", "chbOnlyThisComputer",
        "chbServeImap", "spnImapPort", "ListBox1", "memLog",
    };
    QStringList chain;
    QWidget* widget = window.edtSourceDir;
    // The focus chain is a ring that also passes through labels, panels and inner widgets, so only
    // expected names are collected. The condition stands at the end because the walk starts on the
    // very widget that ends it. A control missing from the expected list is passed over without
    // failing.
    do {
        if (expected.contains(widget->objectName())) chain.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != window.edtSourceDir);
    QCOMPARE(chain, expected);
}

void MainWindowTest::startsWithFocusInFolderAndShowsAddress()
{
    TForm2 window;
    ShowAndActivate(window);
    QCOMPARE(QApplication::focusWidget(), window.edtSourceDir);
    // The machine running the test may have no address to give; GetLocalIP() then throws, and the
    // field must be empty.
    try {
        QCOMPARE(window.edtIP->text(), QString::fromStdString(app::GetLocalIP()));
    } catch (const std::runtime_error&) {
        QCOMPARE(window.edtIP->text(), QString());
    }
}

void MainWindowTest::showPassword()
{
    TForm2 window;
    ShowAndActivate(window);
    QTest::mouseClick(window.chbShowPassword, Qt::LeftButton);
    QCOMPARE(window.edtPassword->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(window.chbShowPassword, Qt::LeftButton);
    QCOMPARE(window.edtPassword->echoMode(), QLineEdit::Password);
}

void MainWindowTest::progressBarFollowsPanel_data()
{
    QTest::addColumn<QSize>("size");
    // A default QSize is invalid, which progressBarFollowsPanel() takes as leaving the window at
    // its first size.
    QTest::newRow("as created") << QSize();
    QTest::newRow("larger") << QSize(1000, 700);
    QTest::newRow("narrow") << QSize(420, 400);
}

void MainWindowTest::progressBarFollowsPanel()
{
    QFETCH(QSize, size);

    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The bar starts hidden and is shown before the resize, so the test covers a bar that has to
    // follow its panel while in use.
    window.ProgressBar1->show();
    if (size.isValid()) {
        window.resize(size);
        QTRY_COMPARE(window.size(), size);
    }
    QCoreApplication::processEvents();

    const QRect panel = window.StatusBar1->PanelRect(2);
    // In the narrow case 420 pixels hold panels that start at 150 + 100 + 150 = 400; an empty
    // panel would make the comparison below meaningless.
    QVERIFY(!panel.isEmpty());
    // The bar starts at the panel's corner but is 15 narrower and 1 lower, so a panel 150 wide
    // holds a bar of 135.
    QCOMPARE(window.ProgressBar1->geometry(),
             QRect(panel.left(), panel.top(), panel.width() - 15, panel.height() - 1));
    QVERIFY(window.ProgressBar1->isVisible());
}

void MainWindowTest::leavingStopsTheServer_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("window closed") << false;
    QTest::newRow("File > Exit") << true;
}

void MainWindowTest::leavingStopsTheServer()
{
    QFETCH(bool, byMenu);

    TForm2 window;
    ShowAndActivate(window);
    const int port = testsupport::FreePort();
    window.IdPOP3Server1.SetDefaultPort(port);
    window.IdPOP3Server1.SetActive(true);
    // Shows that the port was really open; without this, the closing check below would also pass
    // for a server that never started.
    QVERIFY(testsupport::IsListening(port));

    if (byMenu)
        window.Exit1->trigger();
    else
        window.close();
    // The window object still exists here, so it is the closing that stopped the server and not
    // the destructor. Both the server's own state and the port are checked.
    QVERIFY(!window.IdPOP3Server1.Active());
    QVERIFY(!testsupport::IsListening(port));
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"

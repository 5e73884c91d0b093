/*
 * Tests the main window as a user meets it: the controls and their first values, the layout, the
 * captions in several languages and fonts, the controls in each working state, the tab order and
 * the shutdown of the server. Most tests build a fresh TForm2 and read its public members
 * directly; the state test drives a BridgeWindow and a POP3 session instead. Tests that depend on
 * visibility, geometry or focus show the window first and wait for it, because those values mean
 * little before that.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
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
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "bridge/port_default.h"
#include "gui/interface_language.h"
#include "gui/local_address.h"
#include "gui/main_window.h"
#include "gui/process_log.h"
#include "gui/status_bar.h"
#include "tests/support/bridge_window.h"
#include "tests/support/loopback_client.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

namespace {

// Gives the text a user reads on a control, so that one table can describe all kinds. Push buttons
// and check boxes share the QAbstractButton case. A control of any other kind gives an empty
// string, which is why the list, the splitter and the status bar have empty text in controls_data.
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

// The shown controls placed directly in area.
QList<QWidget*> VisibleChildren(const QWidget* area)
{
    // Direct children only, so their geometries share the coordinates of area and can be compared.
    // The window must be shown before the call, otherwise isVisible() is false for all of them and
    // the list is empty.
    QList<QWidget*> shown;
    for (QWidget* child : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible()) shown.append(child);
    return shown;
}

// For tests that look at the focus or click: having a window on screen is not enough for
// QApplication::focusWidget(), it must also be the active one.
void ShowAndActivate(TForm2& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    static void FontAndLanguageRows();

private slots:
    void controls_data();
    void controls();
    void options();
    void windowParts();
    void statusBar();
    void layout();
    void controlsDoNotOverlap_data();
    void controlsDoNotOverlap();
    void captionsAreWhole_data();
    void captionsAreWhole();
    void controlsInEachState_data();
    void controlsInEachState();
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

    // The name serves twice, as the name of the row and as the object name the test looks up.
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
    row("edtIP", "QLineEdit", "", true);
    row("Label4", "QLabel", "User:", true);
    row("edtUserName", "QLineEdit", "mailferry", true);
    row("Label5", "QLabel", "Password:", true);
    row("edtPassword", "QLineEdit", "", true);
    row("chbShowPassword", "QCheckBox", "Show", true);
    row("Label6", "QLabel", "Port:", true);
    // The default depends on the port privileges of the process that runs the test, so the
    // expected value is computed and not written down. It needs its own statement because the
    // helper above takes plain C strings.
    QTest::newRow("spnPort") << "spnPort" << "QSpinBox"
                             << QString::number(app::DefaultPop3Port(app::ProcessPortPrivileges()))
                             << true;
    row("chbOnlyThisComputer", "QCheckBox", "Only this computer", true);
    row("lblNetworkWarning", "QLabel", "Other computers on the network can connect.", true);
    row("chbServeImap", "QCheckBox", "Also serve IMAP\n(keeps folders)", true);
    row("LabelImapPort", "QLabel", "IMAP port:", true);
    // Disabled at the start, as the IMAP service is not ticked yet.
    QTest::newRow("spnImapPort") << "spnImapPort" << "QSpinBox"
                                 << QString::number(app::DefaultImapPort(app::ProcessPortPrivileges()))
                                 << false;
    row("GroupBox2", "QGroupBox", " Source files ", true);
    row("lblFolderProblem", "QLabel", "", true);
    row("lblOutcome", "QLabel", "", true);
    row("ListBox1", "QListView", "", true);
    row("Splitter1", "QSplitter", "", true);
    row("pnlBottom", "QWidget", "", true);
    row("Label1", "QLabel", "Process log:", true);
    row("memLog", "QPlainTextEdit", "", true);
    // inherits() compares full class names, so the namespace has to be part of the text.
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
    // The search goes by object name through all levels of the window, so each control must carry
    // the name given in its row.
    const auto* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    // A class derived from the named kind passes too; on failure the message gives the real class.
    QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
    QCOMPARE(ShownText(control), text);
    QCOMPARE(control->isEnabled(), enabled);
}

void MainWindowTest::options()
{
    TForm2 window;
    QVERIFY(window.chbSearchInSubDirs->isChecked());
    QVERIFY(window.chbStopOnDisconnect->isChecked());
    QVERIFY(!window.chbShowPassword->isChecked());
    QVERIFY(window.chbOnlyThisComputer->isChecked());
    // isHidden() and not isVisible(): the window is not shown here, so isVisible() would be false
    // whether or not the label had been hidden on purpose.
    QVERIFY(window.lblNetworkWarning->isHidden());
    QVERIFY(!window.ComboBox1->isEditable());
    const QStringList fileTypes{"*.EML", "*.EMLX", "*.MSG", "mbox files", "Maildir folders",
                                "Outlook data files (*.PST, *.OST)", "All mail files"};
    // The count is compared first, so an additional item at the end cannot go unnoticed in the
    // loop.
    QCOMPARE(window.ComboBox1->count(), fileTypes.size());
    for (int i = 0; i < fileTypes.size(); ++i) QCOMPARE(window.ComboBox1->itemText(i), fileTypes[i]);
    for (const QLineEdit* address : {window.Edit2, window.Edit1, window.edtIP})
        QVERIFY(address->isReadOnly());
    QVERIFY(!window.edtUserName->isReadOnly());
    QCOMPARE(window.edtPassword->echoMode(), QLineEdit::Password);
    // Zero is left out of the range, so the user cannot enter it as a port.
    QCOMPARE(window.spnPort->minimum(), 1);
    QCOMPARE(window.spnPort->maximum(), 65535);
}

void MainWindowTest::windowParts()
{
    TForm2 window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantrel Mailferry"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("mailferry"));

    // Comparing whole lists fixes the order of the entries and also fails when one is added, so a
    // new menu or action has to be entered here as well.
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

    // The timer is set up with its interval of one second but must not run in a fresh window.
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
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const app::TStatusBar& bar = *window.StatusBar1;
    QCOMPARE(bar.PanelCount(), 3);
    for (int panel = 0; panel < 3; ++panel) QCOMPARE(bar.PanelText(panel), QString());
    QCOMPARE(bar.PanelReadingOrder(app::ItemsPanel), Qt::LeftToRight);
    QCOMPARE(bar.PanelReadingOrder(app::ProgressLabelPanel), Qt::RightToLeft);
    QCOMPARE(bar.PanelReadingOrder(app::ProgressPanel), window.layoutDirection());

    // The longest texts the window writes into each panel are shown whole, inside the panel's
    // two-pixel text margins.
    const QFontMetrics metrics(bar.font());
    // Returns an empty array when the text fits and the message for the failure otherwise. The
    // check itself is left to the callers, since QVERIFY2 leaves its function with a plain return,
    // which a lambda that returns a value cannot contain.
    const auto fits = [&](app::StatusPanel panel, const QString& text) {
        const int room = bar.PanelRect(panel).width() - 4;
        const int needed = metrics.horizontalAdvance(text);
        return needed <= room ? QByteArray()
                              : text.toUtf8() + " needs " + QByteArray::number(needed) +
                                    " pixels, the panel has " + QByteArray::number(room);
    };
    for (const QString& text : {QStringLiteral("Checking 99999 of 99999"),
                                QStringLiteral("Items: 999999"), QStringLiteral("Searching...")}) {
        const QByteArray problem = fits(app::ItemsPanel, text);
        QVERIFY2(problem.isEmpty(), problem.constData());
    }
    for (const QString& text : {QStringLiteral("  Progress"), QStringLiteral("  Stopping…")}) {
        const QByteArray problem = fits(app::ProgressLabelPanel, text);
        QVERIFY2(problem.isEmpty(), problem.constData());
    }

    // As a child of the status bar, the progress bar is placed in the same coordinates as the
    // panels.
    QCOMPARE(window.ProgressBar1->parentWidget(), window.StatusBar1);
    QVERIFY(window.ProgressBar1->isHidden());
    QCOMPARE(window.ProgressBar1->value(), 0);
    QVERIFY(!window.ProgressBar1->isTextVisible());
}

void MainWindowTest::layout()
{
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.Splitter1->orientation(), Qt::Vertical);
    QCOMPARE(window.Splitter1->widget(0), window.pnlSecond);
    QCOMPARE(window.Splitter1->widget(1), window.pnlBottom);

    // Top to bottom: the folder row, the options and source files, the log, the status bar.
    const auto top = [&](const QWidget* part) { return part->mapTo(&window, QPoint()).y(); };
    // This is the first row below the part, not its last one as QRect::bottom() would give. Parts
    // that touch therefore pass the "<=" checks: a part at 10 with a height of 20 ends at 30, and
    // the next may start at 30.
    const auto bottom = [&](const QWidget* part) { return top(part) + part->height(); };
    QVERIFY(bottom(window.pnlTop) <= top(window.pnlSecond));
    QVERIFY(bottom(window.pnlSecond) <= top(window.pnlBottom));
    QVERIFY(bottom(window.pnlBottom) <= top(window.StatusBar1));
    QVERIFY(bottom(window.StatusBar1) <= window.height());

    // The buttons sit right-aligned in their order, the folder edit takes the rest.
    QVERIFY(window.edtSourceDir->geometry().right() < window.btnBrowse->x());
    QVERIFY(window.btnBrowse->geometry().right() < window.btnSearch->x());
    QVERIFY(window.btnSearch->geometry().right() < window.btnStartServer->x());
    QVERIFY(window.btnStartServer->geometry().right() < window.btnStopServer->x());
    // The difference is one more than the free columns at the right. In a panel 500 wide, a button
    // whose last column is 491 gives 9 and passes with 8 columns free.
    QVERIFY(window.pnlTop->width() - window.btnStopServer->geometry().right() < 10);
    QVERIFY(window.edtSourceDir->width() > window.width() / 3);

    // Options at the right, source files left of them; the log lies under its label.
    QVERIFY(window.GroupBox2->geometry().right() < window.GroupBox1->x());
    QVERIFY(bottom(window.Label1) <= top(window.memLog));

    // A taller window gives its height to the source files; the log keeps its own.
    const int listHeight = window.pnlSecond->height();
    const int logHeight = window.pnlBottom->height();
    window.resize(window.width(), window.height() + 100);
    // The new size may arrive only after some events, so this comparison is repeated until it
    // holds or times out. The log's height is then read from the same finished layout.
    QTRY_COMPARE(window.pnlSecond->height(), listHeight + 100);
    QCOMPARE(window.pnlBottom->height(), logHeight);
    // A wider one gives its width to the folder edit and the source files; the options keep theirs.
    const int folderWidth = window.edtSourceDir->width();
    const int filesWidth = window.GroupBox2->width();
    const int optionsWidth = window.GroupBox1->width();
    window.resize(window.width() + 100, window.height());
    // Waits for the layout again; once the edit has its 100 pixels, the other two widths can be
    // compared directly.
    QTRY_COMPARE(window.edtSourceDir->width(), folderWidth + 100);
    QCOMPARE(window.GroupBox2->width(), filesWidth + 100);
    QCOMPARE(window.GroupBox1->width(), optionsWidth);
}

// Each language at the designed font, at a wide face and at a larger size: the captions must fit
// at whatever font a desktop has and in whichever language it speaks.
void MainWindowTest::FontAndLanguageRows()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    // An empty family means that the window keeps its own font; the size 0 is then not used.
    const std::pair<const char*, int> fonts[] = {
        {"", 0}, {"DejaVu Sans", 8}, {"DejaVu Sans Condensed", 8}, {"DejaVu Sans", 11}};
    // Four languages by four fonts give 16 rows, with names such as "de_DE, DejaVu Sans 11".
    for (const char* language : {"en_US", "de_DE", "fr_FR", "es_ES"})
        for (const auto& [family, size] : fonts) {
            // The first character of an empty C string is the terminating zero, so *family is
            // false just for the designed font.
            const QByteArray font =
                *family ? QByteArray(family) + " " + QByteArray::number(size) : "designed font";
            QTest::newRow(QByteArray(language) + ", " + font) << language << family << size;
        }
}

// The window in language at the font the row names; the language is English again afterwards.
class WindowInLanguage {
public:
    WindowInLanguage(const QString& language, const QString& family, int pointSize)
    {
        // The language is installed before the window is built, so that captions translated during
        // construction already come out in it.
        app::InstallInterfaceLanguage(QLocale(language));
        window_ = std::make_unique<TForm2>();
        if (!family.isEmpty()) {
            // A missing family fails the test here and leaves the constructor early. As window_ is
            // already set by then, operator* still has a window to return.
            QVERIFY(QFontDatabase::families().contains(family));
            window_->setFont(QFont(family, pointSize));
        }
    }
    // Runs when a test returns early from a failed check as well, so the next test does not
    // inherit the language.
    ~WindowInLanguage() { app::InstallInterfaceLanguage(QLocale(QLocale::English)); }
    TForm2& operator*() { return *window_; }

private:
    std::unique_ptr<TForm2> window_;
};

void MainWindowTest::controlsDoNotOverlap_data()
{
    FontAndLanguageRows();
}

void MainWindowTest::controlsDoNotOverlap()
{
    QFETCH(QString, language);
    QFETCH(QString, family);
    QFETCH(int, pointSize);

    WindowInLanguage shown(language, family, pointSize);
    TForm2& window = *shown;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Both settings are laid out, because the network warning takes up room only while the box is
    // unticked.
    for (const bool onlyThisComputer : {true, false}) {
        window.chbOnlyThisComputer->setChecked(onlyThisComputer);
        QCOMPARE(window.lblNetworkWarning->isVisible(), !onlyThisComputer);
        for (const QWidget* area : {window.pnlTop, static_cast<QWidget*>(window.GroupBox1)}) {
            const QList<QWidget*> controls = VisibleChildren(area);
            // Guards against an empty pass: with no visible controls the loops below would check
            // nothing.
            QVERIFY(controls.size() > 3);
            for (qsizetype i = 0; i < controls.size(); ++i) {
                // The geometry of a child is relative to area, so it has to lie within area's own
                // rectangle, which starts at 0, 0.
                QVERIFY2(area->rect().contains(controls[i]->geometry()),
                         controls[i]->objectName().toLatin1());
                // Starting at i + 1 takes each pair once and spares a control the comparison with
                // itself: four controls make six pairs.
                for (qsizetype j = i + 1; j < controls.size(); ++j) {
                    const QByteArray pair = controls[i]->objectName().toLatin1() + " and " +
                                            controls[j]->objectName().toLatin1();
                    QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()), pair);
                }
            }
        }
    }
}

void MainWindowTest::captionsAreWhole_data()
{
    FontAndLanguageRows();
}

void MainWindowTest::captionsAreWhole()
{
    QFETCH(QString, language);
    QFETCH(QString, family);
    QFETCH(int, pointSize);

    WindowInLanguage shown(language, family, pointSize);
    TForm2& window = *shown;
    // Unticked so that the network warning is visible and gets measured along with the other
    // labels.
    window.chbOnlyThisComputer->setChecked(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The buttons that change their caption are measured with the longer one.
    const std::pair<QPushButton*, QString> otherCaptions[] = {
        {window.btnSearch, TForm2::tr("Abort")}, {window.btnStopServer, TForm2::tr("Stop Now")}};
    for (const auto& [button, caption] : otherCaptions) {
        const QSize before = button->size();
        // The longer caption stays on the button, so the loop over all controls below measures
        // that one.
        button->setText(caption);
        QCOMPARE(button->size(), before);
    }
    // This search goes through all levels and also returns widgets that belong to the inside of
    // other controls. Kinds that have no branch below are passed over.
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisible()) continue;
        const QByteArray name = control->objectName().toLatin1();
        // Wrapped labels come first: the height they need depends on the width they were given,
        // which a size hint does not take into account. The other labels fall through to the plain
        // QLabel branch further down.
        if (auto* label = qobject_cast<const QLabel*>(control); label && label->wordWrap()) {
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), name);
        } else if (auto* button = qobject_cast<const QPushButton*>(control)) {
            // A push button's size hint has a least width of the style's; what matters is that
            // the caption fits inside the frame and the style's margins.
            const QStyle& style = *button->style();
            // Margin and frame count on both sides. A button 90 wide with a margin of 6 and a
            // frame of 2 would have 90 - 12 - 4 = 74 pixels for its caption.
            const int room = button->width() - 2 * style.pixelMetric(QStyle::PM_ButtonMargin) -
                             2 * style.pixelMetric(QStyle::PM_DefaultFrameWidth);
            // TextShowMnemonic leaves the "&" of a shortcut out of the measured width, as it is
            // not drawn as a character.
            const QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
            QVERIFY2(needed.width() <= room && needed.height() <= button->height(),
                     name + " needs " + QByteArray::number(needed.width()) + ", has " +
                         QByteArray::number(room));
        } else if (auto* box = qobject_cast<const QCheckBox*>(control)) {
            // Its size hint has room for a focus frame; the caption has to fit beside the tick.
            QStyleOptionButton option;
            // Copies the size, font and state of the box into the option, from which the style
            // works out the rectangle for the caption.
            option.initFrom(box);
            option.text = box->text();
            const QSize room =
                box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).size();
            const QSize needed = box->fontMetrics().size(Qt::TextShowMnemonic, box->text());
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                     name + " needs " + QByteArray::number(needed.width()) + "x" +
                         QByteArray::number(needed.height()) + ", has " +
                         QByteArray::number(room.width()) + "x" +
                         QByteArray::number(room.height()));
        } else if (qobject_cast<const QLabel*>(control)) {
            // Labels without wrapping have one natural size, so the hint can be compared with the
            // real size directly.
            const QSize needed = control->sizeHint();
            QVERIFY2(needed.width() <= control->width() && needed.height() <= control->height(),
                     name + " needs " + QByteArray::number(needed.width()) + "x" +
                         QByteArray::number(needed.height()));
        } else if (auto* group = qobject_cast<const QGroupBox*>(control)) {
            QVERIFY2(group->fontMetrics().horizontalAdvance(group->title()) < group->width(), name);
        }
    }
    // The read-only server addresses show their whole text, the longest address included.
    const auto textFits = [](const QLineEdit* edit, const QString& text) {
        return edit->fontMetrics().horizontalAdvance(text) < edit->width() - 4;
    };
    QVERIFY(textFits(window.Edit2, window.Edit2->text()));
    QVERIFY(textFits(window.Edit1, window.Edit1->text()));
    // The address in this edit differs from machine to machine, so a text with the full fifteen
    // characters is measured in its place.
    QVERIFY(textFits(window.edtIP, QStringLiteral("255.255.255.255")));
    // The ports show every value up to the highest.
    for (const QSpinBox* port : {window.spnPort, window.spnImapPort})
        QVERIFY2(port->sizeHint().width() <= port->width(), port->objectName().toLatin1());
    // The file type box shows each of its items whole, the longest included.
    QStyleOptionComboBox option;
    option.initFrom(window.ComboBox1);
    // The style's edit field is the part of the box without the arrow, so this is the width an
    // item really has when it is selected.
    const QRect field = window.ComboBox1->style()->subControlRect(
        QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, window.ComboBox1);
    for (int item = 0; item < window.ComboBox1->count(); ++item) {
        const QString text = window.ComboBox1->itemText(item);
        const int needed = window.ComboBox1->fontMetrics().horizontalAdvance(text);
        QVERIFY2(
            needed <= field.width(),
            qPrintable(text + QStringLiteral(" needs %1, has %2").arg(needed).arg(field.width())));
    }
    // The status bar's panels show their longest texts whole.
    const app::TStatusBar& bar = *window.StatusBar1;
    // The texts come from the window class in the current language, so they are measured as
    // translated.
    const std::pair<app::StatusPanel, QStringList> panels[] = {
        {app::ItemsPanel, TForm2::ItemsPanelTexts()},
        {app::ProgressLabelPanel, TForm2::ProgressLabelTexts()}};
    for (const auto& [panel, texts] : panels)
        for (const QString& text : texts) {
            // Four pixels go to the panel's text margins, two on each side.
            const int room = bar.PanelRect(panel).width() - 4;
            const int needed = bar.fontMetrics().horizontalAdvance(text);
            QVERIFY2(needed <= room,
                     qPrintable(text + QStringLiteral(" needs %1, has %2").arg(needed).arg(room)));
        }
}

void MainWindowTest::controlsInEachState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("search");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<QString>("searchCaption");
    QTest::addColumn<QString>("stopCaption");

    const QString search = QStringLiteral("Search");
    const QString stop = QStringLiteral("Stop Bridge");
    QTest::newRow("idle, no folder") << "idle" << false << false << false << true << search << stop;
    QTest::newRow("idle, folder listed")
        << "listed" << true << true << false << true << search << stop;
    // The search button stays enabled during a search because it then serves to abort it; starting
    // and the settings are blocked until it ends.
    QTest::newRow("searching")
        << "searching" << true << false << false << false << QStringLiteral("Abort") << stop;
    QTest::newRow("serving") << "serving" << false << false << true << false << search << stop;
    // The stop button differs from plain serving only in its caption: it stays enabled for a
    // second click.
    QTest::newRow("stop requested")
        << "stop requested" << false << false << true << false << search
        << QStringLiteral("Stop Now");
}

void MainWindowTest::controlsInEachState()
{
    QFETCH(QString, state);
    QFETCH(bool, search);
    QFETCH(bool, start);
    QFETCH(bool, stop);
    QFETCH(bool, settings);
    QFETCH(QString, searchCaption);
    QFETCH(QString, stopCaption);

    // Declared before the window, so it is destroyed after it and the files outlast everything
    // that may still read them.
    testsupport::TempDir folder;
    folder.Write("a.eml", "Subject: a\r\n\r\nA\r\n");
    testsupport::BridgeWindow bridge;
    TForm2& window = bridge.Window();
    window.chbStopOnDisconnect->setChecked(false);
    // Declared here and not in the branch below, so that the session stays open during the checks.
    // It is also destroyed before the window it is connected to.
    std::unique_ptr<testsupport::Pop3Session> client;
    // Listing the folder is common to the states "listed", "serving" and "stop requested", which
    // build on each other through the clicks below.
    if (state != "idle" && state != "searching") bridge.Search(folder.Path());
    if (state == "searching") {
        // Sparse, so that its check reads a long run of NUL bytes for minutes without the disk.
        fs::resize_file(folder.Write("large.eml", "Subject: large\n\n"), std::uintmax_t{64} << 30);
        QTest::keyClicks(window.edtSourceDir, QString::fromStdString(folder.Path().string()));
        QTest::mouseClick(window.btnSearch, Qt::LeftButton);
        // The checks must not start before the search has reached the large file's check, where it
        // stays long enough to be observed.
        QVERIFY(testsupport::WaitUntil([&] {
            return window.StatusBar1->PanelText(app::ItemsPanel).startsWith("Checking");
        }));
    }
    if (state == "serving" || state == "stop requested") bridge.ClickStart();
    if (state == "stop requested") {
        client = std::make_unique<testsupport::Pop3Session>(bridge.Port());
        QVERIFY(client->LogInWithTheTestAccount());
        // A message is retrieved before the stop is clicked, so the request meets a session in
        // use. The state then has to be StopRequested, with the server not yet stopped.
        QVERIFY(QByteArray::fromStdString(client->MultiLine("RETR 1")).startsWith("+OK "));
        bridge.ClickStop();
        QCOMPARE(window.State(), TForm2::WindowState::StopRequested);
    }

    QCOMPARE(window.btnSearch->isEnabled(), search);
    QCOMPARE(window.btnSearch->text(), searchCaption);
    QCOMPARE(window.btnStartServer->isEnabled(), start);
    QCOMPARE(window.btnStopServer->isEnabled(), stop);
    QCOMPARE(window.btnStopServer->text(), stopCaption);
    // The list type is spelled out because the controls are of different classes, from which the
    // compiler could not deduce one element type.
    for (const QWidget* setting :
         std::initializer_list<const QWidget*>{window.edtSourceDir, window.btnBrowse,
                                               window.edtUserName, window.edtPassword,
                                               window.spnPort, window.chbOnlyThisComputer,
                                               window.chbServeImap})
        QVERIFY2(setting->isEnabled() == settings, setting->objectName().toLatin1());
    // Its port is a setting of the IMAP service, and offered only while it is ticked.
    QVERIFY(!window.spnImapPort->isEnabled());
    // The box can be clicked only where the settings are enabled. The second click restores it,
    // which also shows that the port field follows in both directions.
    if (settings) {
        QTest::mouseClick(window.chbServeImap, Qt::LeftButton);
        QVERIFY(window.spnImapPort->isEnabled());
        QTest::mouseClick(window.chbServeImap, Qt::LeftButton);
        QVERIFY(!window.spnImapPort->isEnabled());
    }

    // Aborts the search, since the check of the large file would otherwise go on for minutes after
    // the test has finished.
    if (state == "searching") QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    // Ends the open session properly before the objects are destroyed; client is null in the
    // states that opened none.
    if (client) QVERIFY(client->Command("QUIT").starts_with("+OK"));
}

void MainWindowTest::tabOrder()
{
    TForm2 window;
    // The order is not that of the screen: btnStartServer comes before btnSearch, although it
    // stands to the right of it. Moving a control therefore changes nothing here, while a changed
    // focus chain does.
    const QStringList expected = {
        "edtSourceDir", "btnBrowse", "btnStartServer", "btnSearch", "btnStopServer",
        "chbSearchInSubDirs", "chbStopOnDisconnect", "edtIP", "Edit1", "Edit2", "ComboBox1",
        "edtUserName", "edtPassword", "chbShowPassword", "spnPort", "chbOnlyThisComputer",
        "chbServeImap", "spnImapPort", "ListBox1", "memLog",
    };
    QStringList chain;
    QWidget* widget = window.edtSourceDir;
    // The chain is a ring, so the walk ends on coming back to the folder edit. Testing at the end
    // of the loop lets that edit enter the list once instead of stopping the walk at once.
    do {
        // Labels, panels and inner parts of controls are in the chain too; only the names listed
        // above count. A new control is thus not noticed until it is added to the list.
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
    // The expected address is asked for in the same way on the same machine. Where the host name
    // does not resolve, GetLocalIP throws and the edit has to be empty.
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
    // Two clicks cover both directions: the first shows the password, the second must hide it
    // again.
    QTest::mouseClick(window.chbShowPassword, Qt::LeftButton);
    QCOMPARE(window.edtPassword->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(window.chbShowPassword, Qt::LeftButton);
    QCOMPARE(window.edtPassword->echoMode(), QLineEdit::Password);
}

void MainWindowTest::progressBarFollowsPanel_data()
{
    QTest::addColumn<QSize>("size");
    // A default QSize is invalid, which the test takes as "do not resize".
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
    // The bar is hidden in a fresh window, so the test shows it itself instead of running a
    // search.
    window.ProgressBar1->show();
    if (size.isValid()) {
        // Never smaller than the least size that shows every control.
        window.resize(size);
        // expandedTo takes the larger value of each dimension. With a least size of 600 by 450, a
        // request for 420 by 400 would end at 600 by 450.
        QTRY_COMPARE(window.size(), size.expandedTo(window.minimumSize()));
    }
    // Lets events that are still pending after the resize reach the status bar before the two
    // rectangles are compared.
    QCoreApplication::processEvents();

    const QRect panel = window.StatusBar1->PanelRect(2);
    QVERIFY(!panel.isEmpty());
    // The bar starts at the panel's top left corner and is 15 pixels narrower and one lower: a
    // panel of 200 by 20 gives a bar of 185 by 19.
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
    // The port is set before the server is activated, so that it listens on the free one and not
    // on its default, which may be taken or need privileges.
    window.IdPOP3Server1.SetDefaultPort(port);
    window.IdPOP3Server1.SetActive(true);
    // Without this check the last one would also pass for a server that had never listened.
    QVERIFY(testsupport::IsListening(port));

    if (byMenu)
        window.Exit1->trigger();
    else
        window.close();
    // The window object still exists here, so it is the leaving and not the destructor that must
    // have stopped the server. Nothing waits in between: the port has to be closed when the action
    // returns.
    QVERIFY(!window.IdPOP3Server1.Active());
    QVERIFY(!testsupport::IsListening(port));
}

// Creates the application object and runs the slots. The moc output is included below it because
// the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"

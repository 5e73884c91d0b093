/*
 * Tests the ways a mail folder reaches the folder edit (typing, the browse dialog, a drop) and
 * what the window makes of it: the search button, the problem text and the listed messages. Each
 * test first builds a scratch home and then the window, so that HOME already points at known files
 * when a path is resolved. Data rows name folders relative to that home, and the test bodies turn
 * them into full paths, because the real location differs from run to run.
 */
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include "gui/folder_input.h"
#include "gui/main_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

// A home folder holding mail/a.eml and notes.txt, and HOME pointing at it for the test's life.
class ScratchHome {
public:
    // The old HOME is read in the initializer, before the body overwrites it. The files are
    // written before HOME is switched to their folder.
    ScratchHome() : previous_(qgetenv("HOME"))
    {
        dir_.Write("mail/a.eml", "Subject: a\r\n\r\nbody\r\n");
        dir_.Write("notes.txt", "not mail");
        qputenv("HOME", QFile::encodeName(Path()));
    }
    // The body of a destructor runs before the members go, so HOME is put back while dir_ still
    // exists.
    ~ScratchHome() { qputenv("HOME", previous_); }

    QString Path() const { return QString::fromStdString(dir_.Path().string()); }
    QString Path(const QString& relative) const { return Path() + QLatin1Char('/') + relative; }

private:
    QByteArray previous_;
    testsupport::TempDir dir_;
};

// Drags mime over target and drops it there, as a file manager would; true when both were taken.
bool DragAndDrop(QWidget& target, const QMimeData& mime)
{
    // The point lies a little inside the target's top left corner, in the target's own
    // coordinates.
    const QPoint inside(5, 5);
    QDragEnterEvent enter(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    // A target that refuses the drag gets no drop event, just as in a real drag. Since sendEvent
    // returns after the event was handled, the answer can be read at once.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

}  // namespace

class FolderInputTest : public QObject {
    Q_OBJECT

private slots:
    void folderPath_data();
    void folderPath();
    void browse_data();
    void browse();
    void drop_data();
    void drop();
    void enterPressesSearch_data();
    void enterPressesSearch();
    void folderProblem_data();
    void folderProblem();
};

void FolderInputTest::folderPath_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inHome");  // the path under the home folder, or "-" when not there
    QTest::addColumn<QString>("path");

    QTest::newRow("~") << "~" << "" << "";
    // Only the tilde is replaced and the rest is kept, so "~/" gives the home folder with its
    // slash still at the end.
    QTest::newRow("~/") << "~/" << "/" << "";
    QTest::newRow("~/mail") << "~/mail" << "/mail" << "";
    QTest::newRow("~/mail with spaces around") << "  ~/mail\t" << "/mail" << "";
    QTest::newRow("another user's home stays") << "~bob/mail" << "-" << "~bob/mail";
    QTest::newRow("~ inside stays") << "/tmp/~/mail" << "-" << "/tmp/~/mail";
    QTest::newRow("a name starting with ~ stays") << "~mail" << "-" << "~mail";
    QTest::newRow("plain path") << "/var/mail" << "-" << "/var/mail";
    QTest::newRow("empty") << "" << "-" << "";
}

void FolderInputTest::folderPath()
{
    QFETCH(QString, text);
    QFETCH(QString, inHome);
    QFETCH(QString, path);

    ScratchHome home;
    // The "-" is needed because an empty inHome already has a meaning: the home folder itself. For
    // "~/mail" the expected path is the home path followed by "/mail"; for "~bob/mail" it is the
    // path column unchanged.
    const QString expected = inHome == QLatin1String("-") ? path : home.Path() + inHome;
    QCOMPARE(QString::fromStdString(app::FolderPath(text)), expected);
}

void FolderInputTest::browse_data()
{
    QTest::addColumn<QString>("typed");   // under the scratch home; "~..." as typed
    QTest::addColumn<QString>("answer");  // the dialog's answer under the scratch home; "" cancels
    QTest::addColumn<QString>("start");   // the folder the dialog is asked to start at
    QTest::addColumn<QString>("shown");   // the folder text afterwards

    QTest::newRow("nothing typed, folder chosen") << "" << "mail" << "" << "mail";
    QTest::newRow("folder typed, another chosen") << "mail" << "" << "mail" << "mail";
    QTest::newRow("~ typed starts at home") << "~/mail" << "mail" << "mail" << "mail";
    // The expected start is empty, which underHome turns into the home folder itself.
    QTest::newRow("missing folder starts at home") << "nosuch" << "mail" << "" << "mail";
}

void FolderInputTest::browse()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, start);
    QFETCH(QString, shown);

    ScratchHome home;
    const auto underHome = [&](const QString& relative) {
        return relative.isEmpty() ? home.Path() : home.Path(relative);
    };
    TForm2 window;
    if (!typed.isEmpty())
        window.edtSourceDir->setText(typed.startsWith(QLatin1Char('~')) ? typed : underHome(typed));
    // Kept so that a cancelled dialog can be shown to leave the text alone; the shown column is
    // not used in that case.
    const QString before = window.edtSourceDir->text();
    QWidget* askedParent = nullptr;
    QString askedStart;
    // Stands in for the folder dialog, which would wait for a user. It notes what it was asked and
    // answers at once, with an empty string for cancel.
    window.ChooseFolder = [&](QWidget* parent, const QString& startFolder) {
        askedParent = parent;
        askedStart = startFolder;
        return answer.isEmpty() ? QString() : underHome(answer);
    };

    QTest::mouseClick(window.btnBrowse, Qt::LeftButton);
    // Also proves that the click reached ChooseFolder, since askedParent is null until then.
    QCOMPARE(askedParent, &window);
    // Cleaned first, so that a slash at the end or a doubled one makes no difference.
    QCOMPARE(QDir::cleanPath(askedStart), underHome(start));
    QCOMPARE(window.edtSourceDir->text(), answer.isEmpty() ? before : underHome(shown));
    if (!answer.isEmpty()) QVERIFY(window.btnSearch->isEnabled());
}

void FolderInputTest::drop_data()
{
    QTest::addColumn<bool>("onTheEdit");
    QTest::addColumn<QString>("url");  // "home:relative" for a local path under the scratch home
    QTest::addColumn<QString>("folder");  // what the folder edit shows afterwards; "" when ignored

    for (const bool onTheEdit : {false, true}) {
        const char* const target = onTheEdit ? "on the folder edit" : "on the window";
        // Hands back the address of the new row so that the three lines below can stream their
        // columns into it; the target is added to the name to keep the names of both passes
        // distinct.
        const auto row = [&](const char* name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name),
                                                                         QLatin1String(target))));
        };
        *row("folder") << onTheEdit << "home:mail" << "mail";
        *row("file means its folder") << onTheEdit << "home:mail/a.eml" << "mail";
        *row("home folder itself") << onTheEdit << "home:" << "";
    }
    QTest::newRow("web address ignored") << false << "https://example.org/mail/" << "";
    QTest::newRow("missing local path ignored") << false << "home:nosuch/a.eml" << "";
}

void FolderInputTest::drop()
{
    QFETCH(bool, onTheEdit);
    QFETCH(QString, url);
    QFETCH(QString, folder);

    ScratchHome home;
    const bool local = url.startsWith(QLatin1String("home:"));
    QMimeData mime;
    // mid(5) cuts off "home:". So "home:mail/a.eml" becomes the local file mail/a.eml under the
    // home folder, and "home:" alone the home folder with a slash at its end.
    const QUrl dropped = local ? QUrl::fromLocalFile(home.Path(url.mid(5))) : QUrl(url);
    // File managers offer the address as text as well, which an edit would take as it is.
    mime.setUrls({dropped});
    mime.setText(dropped.toString());
    // An empty folder column stands for two things: the drop is ignored, or the home folder itself
    // is shown. The url tells them apart, as only "home:" means the latter.
    const bool ignored = folder.isEmpty() && url != QLatin1String("home:");
    const QString expected = ignored ? QString() : folder.isEmpty() ? home.Path() : home.Path(folder);

    TForm2 window;
    QWidget& target = onTheEdit ? static_cast<QWidget&>(*window.edtSourceDir) : window;
    const bool taken = DragAndDrop(target, mime);
    QCOMPARE(window.edtSourceDir->text(), expected);
    QCOMPARE(taken, !ignored);
    // The search button must follow the drop: enabled by a folder that was taken, still disabled
    // after an ignored one.
    QCOMPARE(window.btnSearch->isEnabled(), !ignored);
}

void FolderInputTest::enterPressesSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("listed");

    // One message is listed because mail/a.eml is the only file in that folder.
    QTest::newRow("folder") << "~/mail" << 1;
    QTest::newRow("missing folder") << "~/nosuch" << 0;
    QTest::newRow("nothing typed") << "" << 0;
}

void FolderInputTest::enterPressesSearch()
{
    QFETCH(QString, typed);
    QFETCH(int, listed);

    ScratchHome home;
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClicks(window.edtSourceDir, typed);
    QCOMPARE(window.btnSearch->isEnabled(), listed > 0);
    // Return is pressed in every row, also where the search button is disabled; there it must list
    // nothing.
    QTest::keyClick(window.edtSourceDir, Qt::Key_Return);
    // The result is read only once the window is idle again, since a search may still be running
    // when the key press returns.
    QVERIFY(testsupport::WaitUntil([&] { return window.State() == TForm2::WindowState::Idle; }));
    QCOMPARE(window.ListBox1->model()->rowCount(), listed);
    QCOMPARE(window.btnStartServer->isEnabled(), listed > 0);
}

void FolderInputTest::folderProblem_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("problem");

    QTest::newRow("nothing typed") << "" << "";
    QTest::newRow("blanks only") << "   " << "";
    QTest::newRow("folder") << "~/mail" << "";
    QTest::newRow("missing folder") << "~/nosuch" << "This folder does not exist.";
    QTest::newRow("file") << "~/notes.txt" << "This is a file, not a folder.";
}

void FolderInputTest::folderProblem()
{
    QFETCH(QString, typed);
    QFETCH(QString, problem);

    ScratchHome home;
    TForm2 window;
    // isVisible() is false for any child of a window that is not shown, so the checks on the label
    // need the window on screen.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.edtSourceDir->setText(typed);
    QCOMPARE(window.lblFolderProblem->text(), problem);
    QCOMPARE(window.lblFolderProblem->isVisible(), !problem.isEmpty());
    // Correcting the folder takes the text away.
    window.edtSourceDir->setText(QStringLiteral("~/mail"));
    QVERIFY(!window.lblFolderProblem->isVisible());
}

QTEST_MAIN(FolderInputTest)
#include "tst_folder_input.moc"

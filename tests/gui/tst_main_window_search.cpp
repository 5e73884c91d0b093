/*
 * Drives a TForm2 through searches for mail files and checks what the user sees and what the
 * window holds: which folder texts enable Search, which files are listed and counted, how an abort
 * ends and how a listing error is reported. Tests build their files in a temporary folder, then
 * mostly go through the Search helper, which enters the folder, clicks and waits for the window to
 * be idle again. A search that finds nothing, is aborted or fails has to leave the same state,
 * which one shared helper checks.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "gui/main_window.h"
#include "gui/status_bar.h"
#include "msg/convert.h"
#include "source/message_text.h"
#include "gui/status_bar.h"
#include "source/folder_scan.h"
#include "tests/gui/message_box_catcher.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

namespace {

// a.eml, B.Eml and sub/c.EML match "*.EML"; the folder x.eml is walked but never listed.
struct SourceFolder {
    SourceFolder()
    {
        for (const auto& [name, bytes] : files) dir.Write(name.toStdString(), bytes);
    }
    QString Path() const { return QString::fromStdString(dir.Path().string()); }
    // What the check counts for these files: each is one header line without a line end, except
    // that a .msg file is served as the message it converts to (here the note on a file that is none).
    qint64 ExactSizeOf(const QStringList& names) const
    {
        qint64 size = 0;
        for (const QString& name : names) {
            const std::string& bytes = files.at(name);
            if (!name.endsWith(QLatin1String(".msg"))) {
                size += testsupport::ExactSize({bytes});
                continue;
            }
            // The name is fixed to that of the only .msg file here, x.eml/e.msg.
            const std::string mime = msg::ConvertMsg(bytes, "e.msg").Mime;
            size += source::RetrMessageSize(mime.size());
        }
        return size;
    }

    // The mail files differ in length, 8, 4 and 6 bytes for the three .eml files and 7 for the
    // .emlx, so a missing or wrong one shows in the total size. notes.txt and a.eml.bak must not
    // match a pattern the tests use.
    const std::map<QString, std::string> files = {
        {"a.eml", "A: 12345"},  {"B.Eml", "B: 1"},       {"notes.txt", "not mail"},
        {"a.eml.bak", "old"},   {"sub/c.EML", "C: 123"}, {"sub/d.emlx", "D: 1234"},
        {"x.eml/e.msg", "12"},
    };
    testsupport::TempDir dir;
};

// Sets the current directory for a while.
class CurrentDirectory {
public:
    // The current directory belongs to the whole process, so it must be put back before the next
    // test; previous_ is read in the initialiser, ahead of the change.
    explicit CurrentDirectory(const fs::path& folder) : previous_(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~CurrentDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

QStringList ListedItems(const TForm2& window)
{
    QStringList items;
    const QAbstractItemModel& shown = *window.ListBox1->model();
    for (int row = 0; row < shown.rowCount(); ++row)
        items.append(shown.index(row, 0).data().toString());
    return items;
}

// Bytes that are not UTF-8 turn into replacement characters, so this goes one way only: paths can
// be compared as shown, not recovered.
QStringList Decoded(const std::vector<std::string>& paths)
{
    QStringList decoded;
    for (const std::string& path : paths) decoded.append(QString::fromStdString(path));
    return decoded;
}

void Search(TForm2& window, const QString& folder)
{
    window.edtSourceDir->setText(folder);
    // A click on a disabled button does nothing, and the window, still idle, would pass the wait
    // below as if it had searched. A failed check ends only this helper: the calling test goes on,
    // marked as failed.
    QVERIFY(window.btnSearch->isEnabled());
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    QVERIFY(testsupport::WaitUntil([&] { return window.State() == TForm2::WindowState::Idle; }));
}

// The state every search leaves when it ends with nothing listed.
void VerifyNothingListed(const TForm2& window)
{
    QCOMPARE(window.ListBox1->model()->rowCount(), 0);
    QCOMPARE(const_cast<TForm2&>(window).MessageList().Count(), 0);
    QCOMPARE(const_cast<TForm2&>(window).MessageList().MaildropSize(), 0);
    QCOMPARE(window.ListBox1Tag, 0);
    QCOMPARE(window.btnSearch->text(), QStringLiteral("Search"));
    QCOMPARE(window.btnSearchTag, 0);
    QVERIFY(!window.btnStartServer->isEnabled());
    QVERIFY(!window.btnStopServer->isEnabled());
    QCOMPARE(window.StatusBar1->PanelText(0), QString());
    QVERIFY(window.ListBox1->updatesEnabled());
}

}  // namespace

// No listing carries over between tests, as the test slots each build their own window; a test
// that needs an earlier search runs it first.
class MainWindowSearchTest : public QObject {
    Q_OBJECT

private slots:
    void folderRule_data();
    void folderRule();
    void search_data();
    void search();
    void folderTextForms_data();
    void folderTextForms();
    void fileNamesAreBytes();
    void searchFindingNothingDisablesStartBridge();
    void pressWithoutFolderDoesNothing();
    void abortDuringSearch_data();
    void abortDuringSearch();
    void listingErrorIsReported();
};

void MainWindowSearchTest::folderRule_data()
{
    QTest::addColumn<QString>("relative");
    // Put both before and after the path, to see that white space around it is ignored.
    QTest::addColumn<QString>("around");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("folder") << "" << "" << true;
    QTest::newRow("folder with spaces and tab around") << "" << " \t " << true;
    QTest::newRow("sub-folder") << "sub" << "" << true;
    QTest::newRow("link to a folder") << "link" << "" << true;
    QTest::newRow("missing") << "missing" << "" << false;
    QTest::newRow("file") << "a.eml" << "" << false;
}

void MainWindowSearchTest::folderRule()
{
    QFETCH(QString, relative);
    QFETCH(QString, around);
    QFETCH(bool, enabled);

    SourceFolder folder;
    fs::create_directory_symlink(folder.dir.Path() / "sub", folder.dir.Path() / "link");
    TForm2 window;
    const QString path = relative.isEmpty() ? folder.Path() : folder.Path() + "/" + relative;
    window.edtSourceDir->setText(around + path + around);
    QCOMPARE(window.btnSearch->isEnabled(), enabled);
    QCOMPARE(window.btnSearch->text(), QStringLiteral("Search"));

    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        window.edtSourceDir->setText(blank);
        QVERIFY(!window.btnSearch->isEnabled());
    }
}

void MainWindowSearchTest::search_data()
{
    // The index in ComboBox1, which the test sets directly: 0 for *.EML, 1 for *.EMLX, 2 for
    // *.MSG.
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("*.EML with sub-folders")
        << 0 << true << QStringList{"a.eml", "B.Eml", "sub/c.EML"};
    QTest::newRow("*.EML without sub-folders") << 0 << false << QStringList{"a.eml", "B.Eml"};
    QTest::newRow("*.EMLX") << 1 << true << QStringList{"sub/d.emlx"};
    QTest::newRow("*.MSG inside a folder named like mail")
        << 2 << true << QStringList{"x.eml/e.msg"};
    // The only .msg file lies in the folder x.eml, so without sub-folders nothing is left and the
    // test takes its empty branch.
    QTest::newRow("*.MSG without sub-folders") << 2 << false << QStringList{};
}

void MainWindowSearchTest::search()
{
    QFETCH(int, fileType);
    QFETCH(bool, recursive);
    QFETCH(QStringList, names);

    SourceFolder folder;
    TForm2 window;
    window.ComboBox1->setCurrentIndex(fileType);
    window.chbSearchInSubDirs->setChecked(recursive);
    Search(window, folder.Path());

    if (names.isEmpty()) {
        VerifyNothingListed(window);
        return;
    }
    // Listed in the file system's own order, as the listing gives them.
    const std::vector<std::string> listing = source::ListSourceFiles(
        folder.dir.Path().string(), window.ComboBox1->currentText().toStdString(), recursive);
    // Order is compared with a listing made here by the same function; that alone would repeat its
    // mistakes, so the row's own names are compared too, as a set because their order depends on
    // the file system.
    QCOMPARE(window.MessageList().Paths(), listing);
    QCOMPARE(ListedItems(window), Decoded(listing));
    std::set<QString> expected;
    for (const QString& name : names) expected.insert(folder.Path() + "/" + name);
    const QStringList items = ListedItems(window);
    QCOMPARE(std::set<QString>(items.begin(), items.end()), expected);

    QCOMPARE(window.MessageList().MaildropSize(), folder.ExactSizeOf(names));
    QCOMPARE(window.ListBox1Tag, names.size());
    QCOMPARE(window.StatusBar1->PanelText(0), QStringLiteral("Items: %1").arg(names.size()));
    QVERIFY(window.btnStartServer->isEnabled());
    QVERIFY(!window.btnStopServer->isEnabled());
    QCOMPARE(window.btnSearch->text(), QStringLiteral("Search"));
    QCOMPARE(window.btnSearchTag, 0);
    QVERIFY(window.ListBox1->updatesEnabled());
}

void MainWindowSearchTest::folderTextForms_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("surrounding spaces") << "spaces";
    QTest::newRow("trailing slash") << "slash";
    QTest::newRow("relative") << "relative";
}

void MainWindowSearchTest::folderTextForms()
{
    QFETCH(QString, form);

    SourceFolder folder;
    // Declared after the folder, so the old current directory is back before the temporary folder
    // is removed.
    CurrentDirectory inParent(folder.dir.Path().parent_path());
    const QString base = QString::fromStdString(folder.dir.Path().filename().string());
    QString text = folder.Path();
    QString prefix = folder.Path() + "/";
    if (form == "spaces") text = "  " + folder.Path() + " \t";
    if (form == "slash") text = folder.Path() + "/";
    // A relative text stays relative in the list. For a folder /tmp/x, the forms with spaces and
    // with a trailing slash both list /tmp/x/a.eml, while "x/", read from /tmp, lists x/a.eml.
    if (form == "relative") text = prefix = base + "/";

    TForm2 window;
    window.chbSearchInSubDirs->setChecked(false);
    Search(window, text);
    const QStringList items = ListedItems(window);
    QCOMPARE(std::set<QString>(items.begin(), items.end()),
             (std::set<QString>{prefix + "a.eml", prefix + "B.Eml"}));
}

void MainWindowSearchTest::fileNamesAreBytes()
{
    testsupport::TempDir dir;
    // Split in two because a hex escape takes the hex digits that follow it: written together,
    // \x9Fe would swallow the e of the name.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e.eml";
    // The bytes 0xFF and 0xFE occur in no UTF-8 text, so this name cannot be decoded and encoded
    // again without loss.
    const std::string notUtf8 = "\xFF\xFE.eml";
    dir.Write(utf8, "X: ab");
    dir.Write(notUtf8, "X: abc");

    TForm2 window;
    Search(window, QString::fromStdString(dir.Path().string()));
    const std::vector<std::string> paths = window.MessageList().Paths();
    const std::set<std::string> expected = {(dir.Path() / utf8).string(),
                                            (dir.Path() / notUtf8).string()};
    QCOMPARE(std::set<std::string>(paths.begin(), paths.end()), expected);
    QVERIFY(ListedItems(window).contains(
        QString::fromStdString(dir.Path().string()) + QStringLiteral("/Grüße.eml")));
    // The sum is right only if both files could also be opened by the names found.
    QCOMPARE(window.MessageList().MaildropSize(),
             testsupport::ExactSize({"X: ab"}) + testsupport::ExactSize({"X: abc"}));
}

void MainWindowSearchTest::searchFindingNothingDisablesStartBridge()
{
    SourceFolder folder;
    testsupport::TempDir empty;
    TForm2 window;
    Search(window, folder.Path());
    QVERIFY(window.btnStartServer->isEnabled());

    Search(window, QString::fromStdString(empty.Path().string()));
    VerifyNothingListed(window);
}

void MainWindowSearchTest::pressWithoutFolderDoesNothing()
{
    auto folder = std::make_unique<SourceFolder>();
    TForm2 window;
    Search(window, folder->Path());
    const QStringList before = ListedItems(window);
    folder.reset();

    // The folder went away without the text changing: the button is still enabled.
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    QCOMPARE(ListedItems(window), before);
    // These are a.eml, B.Eml and sub/c.EML: a new window starts with *.EML and sub-folders
    // included.
    QCOMPARE(window.StatusBar1->PanelText(0), QStringLiteral("Items: 3"));
    QCOMPARE(window.btnSearch->text(), QStringLiteral("Search"));
    QVERIFY(window.btnStartServer->isEnabled());
}

namespace {

// The least time a check that reads the whole file would take here: reading its first bytes, timed,
// scaled to its size.
qint64 MillisecondsToReadWhole(const fs::path& file)
{
    constexpr qint64 kSample = qint64{256} << 20;
    QFile in(QString::fromStdString(file.string()));
    // With 0 the abort test fails, since no time is below 0 / 2, rather than passing without a
    // measurement.
    if (!in.open(QIODevice::ReadOnly)) return 0;
    QElapsedTimer reading;
    reading.start();
    for (qint64 total = 0; total < kSample;) {
        const QByteArray chunk = in.read(qint64{1} << 20);
        if (chunk.isEmpty()) break;
        total += chunk.size();
    }
    // The division leaves whole samples: 64 GiB over 256 MiB is 256, so a sample read in 100 ms
    // stands for 25600 ms. A file smaller than one sample would give 0.
    return reading.elapsed() * (static_cast<qint64>(fs::file_size(file)) / kSample);
}

}  // namespace

void MainWindowSearchTest::abortDuringSearch_data()
{
    QTest::addColumn<bool>("whileChecking");
    QTest::newRow("right after pressing Search") << false;
    QTest::newRow("while checking a large file") << true;
}

void MainWindowSearchTest::abortDuringSearch()
{
    QFETCH(bool, whileChecking);

    testsupport::TempDir dir;
    for (int i = 0; i < 6; ++i) dir.Write("m" + std::to_string(i) + ".eml", "Subject: m\n\nbody\n");
    qint64 checkTakes = 0;
    if (whileChecking) {
        // Sparse, so that its check reads a long run of NUL bytes without touching the disk: it
        // would take minutes, and the abort must not wait for it.
        const fs::path large = dir.Write("large.eml", "Subject: large\n\n");
        fs::resize_file(large, std::uintmax_t{64} << 30);
        checkTakes = MillisecondsToReadWhole(large);
    }
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // An earlier search leaves Start Bridge enabled; the next search must take that back.
    const QString folder = QString::fromStdString(dir.Path().string());
    window.edtSourceDir->setText(folder);
    // Left out with the large file, because the helper would wait for its whole check before it
    // returns.
    if (!whileChecking) {
        Search(window, folder);
        QVERIFY(window.btnStartServer->isEnabled());
    }

    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    if (whileChecking) {
        QVERIFY(testsupport::WaitUntil([&] {
            return window.StatusBar1->PanelText(0).startsWith(QStringLiteral("Checking"));
        }));
        // The list is already full while the check is running: six small files and the large one.
        QCOMPARE(window.ListBox1->model()->rowCount(), 7);
    } else {
        QCOMPARE(window.StatusBar1->PanelText(0), QStringLiteral("Searching..."));
    }
    QCOMPARE(window.State(), TForm2::WindowState::Searching);
    QCOMPARE(window.btnSearch->text(), QStringLiteral("Abort"));
    QVERIFY(window.btnSearch->isEnabled());
    QVERIFY(!window.btnStartServer->isEnabled());
    QVERIFY(!window.btnStopServer->isEnabled());
    QVERIFY(!window.edtSourceDir->isEnabled());
    // Reached by other means than its disabled button, Start Bridge still waits for the search.
    window.btnStartServerClick();
    QVERIFY(!window.IdPOP3Server1.Active());

    QElapsedTimer abortTook;
    abortTook.start();
    // The same button now aborts. The state is compared right after the click, without a wait, so
    // the window must be idle when the click returns, and the time measured is that of the whole
    // abort: with 25600 ms for the check, it has to stay below 12800.
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    if (whileChecking)
        QVERIFY2(abortTook.elapsed() < checkTakes / 2,
                 qPrintable(QStringLiteral("%1 ms, while the check takes at least %2 ms")
                                .arg(abortTook.elapsed())
                                .arg(checkTakes)));
    QCOMPARE(window.State(), TForm2::WindowState::Idle);
    // Nothing the aborted job found arrives later.
    QTest::qWait(200);
    VerifyNothingListed(window);
    QVERIFY(window.ProgressBar1->isHidden());
    QCOMPARE(window.lblOutcome->text(), QString());
    QVERIFY(window.btnSearch->isEnabled());
    QVERIFY(window.edtSourceDir->isEnabled());
}

namespace {

// A folder whose text is short enough to be tested but whose full path is too long: the current
// directory and the relative folder together pass PATH_MAX.
class DeepFolder {
public:
    DeepFolder()
    {
        const std::string part(200, 'd');
        fs::path current = dir_.Path();
        for (int i = 0; i < 3; ++i) current /= part;
        fs::create_directories(current);
        // 18 names of 200 characters with 17 separators make 3617, which fits PATH_MAX, 4096 on
        // Linux. The 3 names below the temporary folder add more than 600, which takes the full
        // path beyond it.
        for (int i = 0; i < 18; ++i) relative_ /= part;
        inside_.emplace(current);
        fs::create_directories(relative_);
    }
    ~DeepFolder()
    {
        // Removed from inside: from outside its paths are too long to name.
        fs::remove_all(*relative_.begin());
        inside_.reset();
    }
    QString RelativeText() const { return QString::fromStdString(relative_.string()); }

private:
    testsupport::TempDir dir_;
    fs::path relative_;
    // Optional because the directory can be entered only after the constructor has made it;
    // declared after dir_, so that it is destroyed before it.
    std::optional<CurrentDirectory> inside_;
};

}  // namespace

void MainWindowSearchTest::listingErrorIsReported()
{
    // Its path is absolute, so the searches still find it after deep has changed the current
    // directory.
    SourceFolder earlier;
    DeepFolder deep;
    TForm2 window;
    Search(window, earlier.Path());
    QVERIFY(window.btnStartServer->isEnabled());

    // Has to exist before the search: the modal box opens while the helper waits and would hold it
    // up with nobody to close it.
    MessageBoxCatcher catcher;
    // The button is enabled, as the relative text by itself is short enough; the failure comes
    // only when the folder is listed.
    Search(window, deep.RelativeText());

    QCOMPARE(catcher.Caught().size(), 1);
    const CaughtMessageBox& report = catcher.Caught().front();
    QCOMPARE(report.text, QStringLiteral("The specified path is too long."));
    QCOMPARE(report.title, QStringLiteral("Tst_main_window_search"));
    QCOMPARE(report.icon, QMessageBox::Critical);
    QVERIFY(report.modal);
    VerifyNothingListed(window);

    // The window goes on.
    Search(window, earlier.Path());
    QCOMPARE(window.ListBox1->model()->rowCount(), 3);
}

QTEST_MAIN(MainWindowSearchTest)
#include "tst_main_window_search.moc"

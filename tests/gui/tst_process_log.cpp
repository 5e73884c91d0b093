/*
 * Checks a process log whose text lives in three places: the string from Text(), a view that is
 * filled in batches, and a file for each run. Text() is compared at once, while comparisons with
 * the view wait, because its batches arrive through the event loop. The tests cover the rules for
 * line breaks, the limits on what the view and Text() keep, and the run's file, which stays
 * complete when those two drop their oldest lines. Replacing the text begins a new run with a file
 * of its own.
 */
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include "gui/main_window.h"
#include "gui/process_log.h"

namespace {

// A file that cannot be opened reads as empty, so a missing file fails a comparison with expected
// text.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// What the view shows once its batch is in: one break for each CR LF, and for a lone CR.
QString ShownOf(QString text)
{
    // CR LF has to be replaced first, or each pair would turn into two breaks. "a\r\r\nx" becomes
    // "a\n\nx": one break for the lone CR and one for the pair.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

}  // namespace

// Each step: "+" adds a line, ">" appends text, "=" replaces the text; the rest is the text.
class ProcessLogTest : public QObject {
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void viewUpdatesOncePerBatch();
    void viewDropsOldestLinesAndCountsThem_data();
    void viewDropsOldestLinesAndCountsThem();
    void longLineGoesOnOverShownLines();
    void runFileHoldsWholeLogAndEachRunHasItsOwn();
    void runFileHasEachLineWhileTheRunGoesOn();
    void saveWritesWholeLog();
    void saveRefusesUnwritablePath();
    void saveLogMenuWritesChosenFile();

private:
    QTemporaryDir state_;
};

void ProcessLogTest::operations_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("line on empty log") << QStringList{"+x"} << "x\r\n";
    QTest::newRow("empty line on empty log") << QStringList{"+"} << "\r\n";
    QTest::newRow("line after line") << QStringList{"+x", "+y"} << "x\r\ny\r\n";
    QTest::newRow("empty line after line") << QStringList{"+x", "+"} << "x\r\n\r\n";
    // Where an added line puts its break depends on the text before it. After a finished line the
    // break follows the new line; after unbroken text it goes in front, and the new line itself
    // stays open, so "abc" and "y" give "abc\r\ny".
    QTest::newRow("line after unbroken text") << QStringList{"+x", ">abc", "+y"}
                                              << "x\r\nabc\r\ny";
    // An empty line is the exception: it closes the open text and adds its own break as well.
    QTest::newRow("empty line after unbroken text") << QStringList{">abc", "+"} << "abc\r\n\r\n";
    QTest::newRow("text after line starts a new line") << QStringList{"+x", ">EMessage: e"}
                                                       << "x\r\nEMessage: e";
    QTest::newRow("text after text continues") << QStringList{">a", ">b"} << "ab";
    // The added line came after unbroken text and was left open, so the next text goes on in it.
    QTest::newRow("text continues an added line") << QStringList{">t", "+line", ">more"}
                                                  << "t\r\nlinemore";
    QTest::newRow("text keeps its own breaks") << QStringList{">a\r\nb\r\n", "+c"}
                                               << "a\r\nb\r\nc\r\n";
    QTest::newRow("empty text changes nothing") << QStringList{"+x", ">"} << "x\r\n";
    QTest::newRow("replace empties") << QStringList{"+x", "+y", "="} << "";
    QTest::newRow("line after replace to empty") << QStringList{"+x", "=", "+y"} << "y\r\n";
    QTest::newRow("line after replace to unbroken text") << QStringList{"=abc", "+d"}
                                                         << "abc\r\nd";
    // The CR and LF arrive separately but count as one break, in the text and in the view.
    QTest::newRow("line break split over two appends") << QStringList{">a\r", ">\nb", "+c"}
                                                       << "a\r\nb\r\nc";
    // After the lone CR the line is still open, so the added line brings a CR LF in front and has
    // none behind.
    QTest::newRow("lone CR is not a line end") << QStringList{">a\r", "+x"} << "a\r\r\nx";
}

void ProcessLogTest::operations()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);

    QPlainTextEdit view;
    app::ProcessLog log(view, state_.path());
    for (const QString& step : steps) {
        // The first character is the mark and the rest may be empty, as in "=". A step must not be
        // empty itself, because front() needs a character.
        const QString text = step.mid(1);
        if (step.front() == u'+') log.AddLine(text);
        if (step.front() == u'>') log.AppendText(text);
        if (step.front() == u'=') log.ReplaceText(text);
    }
    QCOMPARE(log.Text(), expected);
    // The view lags behind Text(), so this comparison retries until the batch has arrived.
    QTRY_COMPARE(view.toPlainText(), ShownOf(expected));
}

// A thousand lines from one event-loop turn reach the view in one change of its document.
void ProcessLogTest::viewUpdatesOncePerBatch()
{
    QPlainTextEdit view;
    app::ProcessLog log(view, state_.path());
    // Connected after the log is built, so only changes made by the lines below are counted.
    QSignalSpy changes(view.document(), &QTextDocument::contentsChange);
    QString expected;
    for (int i = 0; i < 1000; ++i) {
        log.AddLine(QStringLiteral("[RETR] Retrieving message #%1 [4096]").arg(i + 1));
        expected += QStringLiteral("[RETR] Retrieving message #%1 [4096]\r\n").arg(i + 1);
    }
    QTRY_COMPARE(view.toPlainText(), ShownOf(expected));
    // The loop does not return to the event loop, so all 1000 lines wait together. Counting after
    // the text has matched makes sure the batch is already in.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(log.Text(), expected);
}

void ProcessLogTest::viewDropsOldestLinesAndCountsThem_data()
{
    QTest::addColumn<int>("linesPerBatch");
    QTest::newRow("several batches, as a download brings them") << 5000;
    // 0 means no wait inside the loop, so the whole text reaches the view in one batch that is
    // larger than the view may show.
    QTest::newRow("one batch of more lines than are shown") << 0;
}

void ProcessLogTest::viewDropsOldestLinesAndCountsThem()
{
    QFETCH(int, linesPerBatch);
    QPlainTextEdit view;
    app::ProcessLog log(view, state_.path());
    // More than three times what the view shows, so old lines have to be dropped in both rows.
    constexpr int kLines = app::ProcessLog::kShownLines * 3 + 17;
    QString expected;
    for (int i = 1; i <= kLines; ++i) {
        log.AddLine(QStringLiteral("line %1").arg(i));
        expected += QStringLiteral("line %1\r\n").arg(i);
        // Waits a little longer than the show interval, so the pending batch is shown before more
        // lines come.
        if (linesPerBatch > 0 && i % linesPerBatch == 0)
            QTest::qWait(app::ProcessLog::kShowIntervalMs + 10);
    }
    QCOMPARE(log.Text(), expected);
    // The text ends in a break, which leaves an empty last block; the last line is in the block
    // before it.
    QTRY_COMPARE(view.document()->lastBlock().previous().text(), QStringLiteral("line %1").arg(kLines));

    const QTextDocument& shown = *view.document();
    // The one block above the limit allows for the empty block after the final break.
    QVERIFY(shown.blockCount() <= app::ProcessLog::kShownLines + 1);
    const QString first = shown.firstBlock().text();
    const QString next = shown.firstBlock().next().text();
    // The count on the first line is exactly the lines missing before the first one shown.
    const int firstShown = next.mid(QStringLiteral("line ").size()).toInt();
    const QString dropped = QLocale(QLocale::English).toString(firstShown - 1);
    QCOMPARE(first, QStringLiteral("[%1 earlier lines are not shown; File > Save log… saves the whole log]")
                        .arg(dropped));
    QCOMPARE(shown.lastBlock().text(), QString());
}

// Texts appended to one line (an "EMessage: …" for each failed connection) keep the line whole in
// Text() and the run's file; the view goes on over lines of at most kShownLineLength characters.
void ProcessLogTest::longLineGoesOnOverShownLines()
{
    QPlainTextEdit view;
    app::ProcessLog log(view, state_.path());
    log.AddLine(QStringLiteral("- connected"));
    QString line;
    for (int i = 0; i < 3000; ++i) {
        log.AppendText(QStringLiteral("EMessage: Connection reset by peer"));
        line += QStringLiteral("EMessage: Connection reset by peer");
        // Lets the event loop run now and then, so the view can receive the line in pieces and has
        // to continue one it already shows.
        if (i % 500 == 0) QTest::qWait(1);
    }
    QCOMPARE(log.Text(), QStringLiteral("- connected\r\n") + line);
    // The view breaks the long line where it needs to, so all breaks are removed before comparing.
    // The real one after "- connected" goes with them, which is why the expected text has none.
    QTRY_COMPARE(view.toPlainText().remove(u'\n'), QStringLiteral("- connected") + line);
    // The length of a text block counts its separator, hence the 1 taken off.
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next())
        QVERIFY(block.length() - 1 <= app::ProcessLog::kShownLineLength);
}

void ProcessLogTest::runFileHoldsWholeLogAndEachRunHasItsOwn()
{
    const QTemporaryDir folder;
    QPlainTextEdit view;
    app::ProcessLog log(view, folder.path() + QStringLiteral("/state/mailferry"));
    // No run file is named until something has been logged.
    QCOMPARE(log.RunFilePath(), QString());
    log.AddLine(QStringLiteral("first run é"));
    log.AppendText(QStringLiteral("tail"));
    const QString firstRun = log.RunFilePath();
    QVERIFY(QFileInfo(firstRun).fileName().startsWith(QStringLiteral("mailferry-")));
    QVERIFY(firstRun.startsWith(folder.path() + QStringLiteral("/state/mailferry/")));

    // Ends the first run. The path is read again after the next line, because the new run has
    // another file.
    log.ReplaceText(QString());
    log.AddLine(QStringLiteral("second run"));
    const QString secondRun = log.RunFilePath();
    // Both runs began within the same second; the second has a name of its own.
    QVERIFY(secondRun != firstRun);
    log.SaveTo(folder.path() + QStringLiteral("/copy.log"));  // hands the written text to the system
    QCOMPARE(FileBytes(firstRun), QStringLiteral("first run é\r\ntail").toUtf8());
    QCOMPARE(FileBytes(secondRun), QByteArray("second run\r\n"));
}

// A run that never ends (the program killed, the machine down) still leaves every line it logged.
void ProcessLogTest::runFileHasEachLineWhileTheRunGoesOn()
{
    const QTemporaryDir folder;
    QPlainTextEdit view;
    app::ProcessLog log(view, folder.path());
    log.AddLine(QStringLiteral("MAILFERRY STARTED"));
    // The file is read without a return to the event loop, so AddLine itself must have written the
    // line out.
    QCOMPARE(FileBytes(log.RunFilePath()), QByteArray("MAILFERRY STARTED\r\n"));
    // The half line is checked only after its break has come; the file then holds it as one line.
    log.AppendText(QStringLiteral("[USER] half"));
    log.AppendText(QStringLiteral(" a line\r\n"));
    QCOMPARE(FileBytes(log.RunFilePath()),
             QByteArray("MAILFERRY STARTED\r\n[USER] half a line\r\n"));
}

// Beyond what Text() keeps, the saved log still has every line of the run.
void ProcessLogTest::saveWritesWholeLog()
{
    const QTemporaryDir folder;
    QPlainTextEdit view;
    app::ProcessLog log(view, folder.path());
    const QString line = QStringLiteral("%1\r\n").arg(QString(1000, u'x'));
    QByteArray whole;
    // Each line has 1002 characters besides its number, so the loop stops just after the text has
    // outgrown what Text() keeps.
    for (qsizetype i = 0; i * line.size() <= app::ProcessLog::kKeptCharacters; ++i) {
        log.AppendText(QString::number(i) + line);
        whole += (QString::number(i) + line).toUtf8();
    }
    QVERIFY(log.Text().size() <= app::ProcessLog::kKeptCharacters);
    QVERIFY(whole.endsWith(log.Text().toUtf8()));
    // Text() drops whole lines from the front. Numbering starts at 0, so the count of dropped
    // lines is the number of the first one kept: with 10 written and 7 kept, the text starts with
    // "3".
    QVERIFY(log.Text().startsWith(QString::number(whole.count('\n') - log.Text().count(u'\n'))));

    const QString saved = folder.path() + QStringLiteral("/saved.log");
    log.SaveTo(saved);
    // Text() has already lost the oldest lines, so it cannot be the only source of the saved file.
    QCOMPARE(FileBytes(saved), whole);
    // Saving again replaces the file.
    log.ReplaceText(QStringLiteral("short\r\n"));
    log.SaveTo(saved);
    QCOMPARE(FileBytes(saved), QByteArray("short\r\n"));
}

void ProcessLogTest::saveRefusesUnwritablePath()
{
    QPlainTextEdit view;
    app::ProcessLog log(view, state_.path());
    log.AddLine(QStringLiteral("x"));
    // The folder is missing, so the file cannot be created, and the caller must learn of it
    // through an exception.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             log.SaveTo(state_.path() + QStringLiteral("/no/such/folder/x.log")));
}

void ProcessLogTest::saveLogMenuWritesChosenFile()
{
    const QTemporaryDir folder;
    TForm2 window;
    window.Log().AddLine(QStringLiteral("[STAT]"));
    const QString chosen = folder.path() + QStringLiteral("/chosen.log");
    QString suggested;
    // Takes the place of the file dialog. An empty answer means that nothing was chosen, and no
    // file may be written then.
    window.ChooseLogFile = [&](QWidget*, const QString& suggestion) {
        suggested = suggestion;
        return QString();
    };
    window.SaveLog1->trigger();
    QVERIFY(!QFileInfo::exists(chosen));
    QVERIFY(suggested.endsWith(QStringLiteral(".log")));

    window.ChooseLogFile = [&](QWidget*, const QString&) { return chosen; };
    window.SaveLog1->trigger();
    QCOMPARE(FileBytes(chosen), QByteArray("[STAT]\r\n"));
}

QTEST_MAIN(ProcessLogTest)
#include "tst_process_log.moc"

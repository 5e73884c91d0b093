/*
 * Plays short scripts of steps on a log bound to a text view, then compares the log's own text and
 * what the view shows. The rows fix when a line break is put before new text and when after it,
 * which depends on whether the log ends in CR LF at that moment.
 */
#include <QPlainTextEdit>
#include <QtTest>

#include "app/process_log.h"

// Each step: "+" adds a line, ">" appends text, "=" replaces the text; the rest is the text.
class ProcessLogTest : public QObject {
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
};

void ProcessLogTest::operations_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("line on empty log") << QStringList{"+x"} << "x\r\n";
    QTest::newRow("empty line on empty log") << QStringList{"+"} << "\r\n";
    QTest::newRow("line after line") << QStringList{"+x", "+y"} << "x\r\ny\r\n";
    QTest::newRow("empty line after line") << QStringList{"+x", "+"} << "x\r\n\r\n";
    // On text that does not end in a break, the added line gets its break in front and none
    // behind.
    QTest::newRow("line after unbroken text") << QStringList{"+x", ">abc", "+y"}
                                              << "x\r\nabc\r\ny";
    // An empty line is the exception: it gets a break on both sides.
    QTest::newRow("empty line after unbroken text") << QStringList{">abc", "+"} << "abc\r\n\r\n";
    QTest::newRow("text after line starts a new line") << QStringList{"+x", ">EMessage: e"}
                                                       << "x\r\nEMessage: e";
    QTest::newRow("text after text continues") << QStringList{">a", ">b"} << "ab";
    // The added line is left without a break, so later text runs on from it.
    QTest::newRow("text continues an added line") << QStringList{">t", "+line", ">more"}
                                                  << "t\r\nlinemore";
    QTest::newRow("text keeps its own breaks") << QStringList{">a\r\nb\r\n", "+c"}
                                               << "a\r\nb\r\nc\r\n";
    QTest::newRow("empty text changes nothing") << QStringList{"+x", ">"} << "x\r\n";
    QTest::newRow("replace empties") << QStringList{"+x", "+y", "="} << "";
    QTest::newRow("line after replace to empty") << QStringList{"+x", "=", "+y"} << "y\r\n";
    QTest::newRow("line after replace to unbroken text") << QStringList{"=abc", "+d"}
                                                         << "abc\r\nd";
    // CR and LF from separate appends count as one break, so the log must look at its end across
    // calls.
    QTest::newRow("line break split over two appends") << QStringList{">a\r", ">\nb", "+c"}
                                                       << "a\r\nb\r\nc";
    QTest::newRow("lone CR is not a line end") << QStringList{">a\r", "+x"} << "a\r\r\nx";
}

void ProcessLogTest::operations()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);

    QPlainTextEdit view;
    app::ProcessLog log(view);
    for (const QString& step : steps) {
        const QString text = step.mid(1);
        if (step.front() == u'+') log.AddLine(text);
        if (step.front() == u'>') log.AppendText(text);
        if (step.front() == u'=') log.ReplaceText(text);
    }
    QCOMPARE(log.Text(), expected);
    // The view shows one break for each CR LF, and for a lone CR.
    QString shown = expected;
    // CR LF goes first: "a\r\r\nx" becomes two breaks, whereas replacing the lone CR first would
    // make three.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QCOMPARE(view.toPlainText(), shown);
}

QTEST_MAIN(ProcessLogTest)
#include "tst_process_log.moc"

/*
 * Checks two text helpers against tables of rows: one completes an error message with a full stop,
 * the other makes a title from an executable's path. QTest pairs each slot with the _data slot of
 * the same name and runs it once per row.
 */
#include <QtTest>

#include "gui/error_report.h"

class ErrorReportTest : public QObject {
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void title_data();
    void title();
};

void ErrorReportTest::text_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter") << "The specified path was not found"
                            << "The specified path was not found.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
    // The rows around U+002E pin the limit by character code: comma (2C) and hyphen (2D) leave the
    // text as it is, slash (2F) gets a full stop.
    QTest::newRow("comma, below the full stop") << "a," << "a,";
    QTest::newRow("hyphen, just below") << "x-" << "x-";
    QTest::newRow("slash, just above") << "x/" << "x/.";
    QTest::newRow("digit") << "Error 5" << "Error 5.";
    QTest::newRow("closing bracket") << "(x)" << "(x)";
    QTest::newRow("non-ASCII letter") << "Datei geöffnet: ä" << "Datei geöffnet: ä.";
    QTest::newRow("empty") << "" << "";
}

void ErrorReportTest::text()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(app::ErrorReportText(message), shown);
}

void ErrorReportTest::title_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");

    QTest::newRow("program") << "/usr/local/bin/mailferry" << "Mailferry";
    QTest::newRow("upper case with extension") << "/opt/MAILFERRY.EXE" << "Mailferry";
    // The folder is dropped first, then everything from the name's first full stop: mail.ferry.bin
    // gives mail, then Mail.
    QTest::newRow("cut at the first full stop") << "/x/mail.ferry.bin" << "Mail";
    QTest::newRow("full stop in the folder only") << "/a.b/prog" << "Prog";
    QTest::newRow("mixed case") << "tst_Main_Window" << "Tst_main_window";
}

void ErrorReportTest::title()
{
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(app::ApplicationTitle(executable), title);
}

QTEST_MAIN(ErrorReportTest)
#include "tst_error_report.moc"

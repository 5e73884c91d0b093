/*
 * Feeds fixed dates and times to app::UidStamp and compares the whole text, so a change in field
 * order, padding or length fails a row.
 */
#include <QtTest>

#include "app/uid_stamp.h"

class UidStampTest : public QObject {
    Q_OBJECT

private slots:
    void stamp_data();
    void stamp();
};

void UidStampTest::stamp_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");

    // The lone month after the day has no leading zero, so the length follows the month.
    QTest::newRow("March, 19 characters")
        << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 45)) << "202403053140709-045";
    // Reads as 20241225, 12, 083000, -000: the second month takes two characters here, while the
    // hour keeps its leading zero.
    QTest::newRow("December, 20 characters")
        << QDateTime(QDate(2024, 12, 25), QTime(8, 30, 0, 0)) << "2024122512083000-000";
    QTest::newRow("midnight, first of January")
        << QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 999)) << "202501011000000-999";
    // Hour 23 must not become 11, and one millisecond is padded to 001.
    QTest::newRow("afternoon hours stay 24-hour")
        << QDateTime(QDate(2024, 10, 31), QTime(23, 59, 59, 1)) << "2024103110235959-001";
}

void UidStampTest::stamp()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(app::UidStamp(time)), expected);
}

QTEST_GUILESS_MAIN(UidStampTest)
#include "tst_uid_stamp.moc"

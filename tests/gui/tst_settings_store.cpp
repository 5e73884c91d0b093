/*
 * Checks that the main window's settings survive from one run to the next. Each test first moves
 * the configuration folder to a scratch folder, then hands settings to a window, which fills its
 * fields from them and stores them when it is closed. A second window stands for the next run, or,
 * left without settings, shows the values that missing or unusable entries must fall back to. The
 * password must not reach the file.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include "gui/main_window.h"
#include "gui/settings_store.h"
#include "tests/support/temp_dir.h"

namespace {

// The user's configuration folder moved to a scratch folder for the test's life.
class ScratchConfig {
public:
    // dir_ is set up before this body runs, so Path() can be used. The path applies to the whole
    // process, but only to QSettings objects created afterwards, so a ScratchConfig must come
    // before the first UserSettings() of a test.
    ScratchConfig() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Path()); }

    QString Path() const { return QString::fromStdString(dir_.Path().string()); }
    QString FilePath() const { return Path() + QStringLiteral("/mailferry/mailferry.conf"); }
    // A missing file reads as empty.
    QByteArray FileBytes() const
    {
        QFile file(FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    testsupport::TempDir dir_;
};

// Unusual enough not to occur in the file by chance, so finding it there would show that the
// password was stored.
const QString kSecret = QStringLiteral("pw-Zq7#never-stored");

}  // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void keptFromOneRunToTheNext_data();
    void keptFromOneRunToTheNext();
    void firstRunKeepsTheWindowsOwn();
    void unusableValuesKeepTheWindowsOwn();
    void fileTypeReadByKeyOrOldCaption_data();
    void fileTypeReadByKeyOrOldCaption();
};

void SettingsStoreTest::keptFromOneRunToTheNext_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("window closed") << false;
    QTest::newRow("File > Exit") << true;
}

void SettingsStoreTest::keptFromOneRunToTheNext()
{
    QFETCH(bool, byMenu);

    ScratchConfig config;
    const QRect place(40, 50, 760, 660);
    {
        TForm2 window;
        window.RememberSettings(app::UserSettings());
        window.show();
        // The window must be on screen before its geometry is set and compared.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.edtSourceDir->setText(QStringLiteral("~/Mail archive"));
        // Index 2 is "*.MSG", as the second window has to show.
        window.ComboBox1->setCurrentIndex(2);
        window.chbSearchInSubDirs->setChecked(false);
        window.chbStopOnDisconnect->setChecked(false);
        // Unchecking this box also brings up the network warning, which is checked after the
        // restore.
        window.chbOnlyThisComputer->setChecked(false);
        window.edtUserName->setText(QStringLiteral("alice"));
        window.edtPassword->setText(kSecret);
        window.spnPort->setValue(2110);
        window.chbServeImap->setChecked(true);
        window.spnImapPort->setValue(2143);
        window.setGeometry(place);
        // The window system may apply the geometry later, so the test waits until it has arrived
        // before closing.
        QTRY_COMPARE(window.geometry(), place);
        // Both ways of leaving must store the settings.
        if (byMenu)
            window.Exit1->trigger();
        else
            window.close();
    }
    const QByteArray written = config.FileBytes();
    QVERIFY2(!written.isEmpty(), qPrintable(config.FilePath()));
    QVERIFY(!written.contains(kSecret.toUtf8()));
    // Not even an entry with that name may be written, whatever the case of its letters.
    QVERIFY(!written.toLower().contains("password"));

    TForm2 window;
    window.RememberSettings(app::UserSettings());
    QCOMPARE(window.edtSourceDir->text(), QStringLiteral("~/Mail archive"));
    QCOMPARE(window.ComboBox1->currentText(), QStringLiteral("*.MSG"));
    QVERIFY(!window.chbSearchInSubDirs->isChecked());
    QVERIFY(!window.chbStopOnDisconnect->isChecked());
    QVERIFY(!window.chbOnlyThisComputer->isChecked());
    // The window is not shown yet, so isVisible() would be false for every child; isHidden() tells
    // whether the label itself was hidden.
    QVERIFY(!window.lblNetworkWarning->isHidden());
    QCOMPARE(window.edtUserName->text(), QStringLiteral("alice"));
    QCOMPARE(window.edtPassword->text(), QString());
    QCOMPARE(window.spnPort->value(), 2110);
    QVERIFY(window.chbServeImap->isChecked());
    // Restoring the check box must also enable the port box that depends on it.
    QVERIFY(window.spnImapPort->isEnabled());
    QCOMPARE(window.spnImapPort->value(), 2143);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Only the size is compared, because a window manager may choose another position.
    QCOMPARE(window.geometry().size(), place.size());
}

void SettingsStoreTest::firstRunKeepsTheWindowsOwn()
{
    ScratchConfig config;
    // Gets no settings and so shows the built-in values. Comparing with it keeps the test right
    // when those values change.
    TForm2 designed;
    TForm2 window;
    window.RememberSettings(app::UserSettings());
    QCOMPARE(window.edtSourceDir->text(), designed.edtSourceDir->text());
    QCOMPARE(window.ComboBox1->currentIndex(), designed.ComboBox1->currentIndex());
    QCOMPARE(window.chbSearchInSubDirs->isChecked(), designed.chbSearchInSubDirs->isChecked());
    QCOMPARE(window.chbStopOnDisconnect->isChecked(), designed.chbStopOnDisconnect->isChecked());
    QCOMPARE(window.chbOnlyThisComputer->isChecked(), designed.chbOnlyThisComputer->isChecked());
    QCOMPARE(window.edtUserName->text(), designed.edtUserName->text());
    QCOMPARE(window.spnPort->value(), designed.spnPort->value());
    QCOMPARE(window.chbServeImap->isChecked(), designed.chbServeImap->isChecked());
    QCOMPARE(window.spnImapPort->value(), designed.spnImapPort->value());
    QCOMPARE(window.size(), designed.size());
    // Reading settings that are not there must not create the file.
    QVERIFY(!QFile::exists(config.FilePath()));
}

void SettingsStoreTest::fileTypeReadByKeyOrOldCaption_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("key");
    QTest::newRow("key") << "mbox" << "mbox files" << "mbox";
    QTest::newRow("key of a mask") << "msg" << "*.MSG" << "msg";
    QTest::newRow("caption kept before keys") << "Maildir folders" << "Maildir folders" << "maildir";
    QTest::newRow("mask caption kept before keys") << "*.EMLX" << "*.EMLX" << "emlx";
    QTest::newRow("every kind's caption") << "All mail files" << "All mail files" << "all";
}

// Settings keep the file type's key, so a caption may change or be translated; what earlier
// versions kept (the caption) still reads, and is kept as the key from then on.
void SettingsStoreTest::fileTypeReadByKeyOrOldCaption()
{
    QFETCH(QString, stored);
    ScratchConfig config;
    // Stored before the window exists, so RememberSettings finds the value as an earlier run would
    // have left it.
    app::UserSettings()->setValue(QStringLiteral("fileType"), stored);
    {
        TForm2 window;
        window.RememberSettings(app::UserSettings());
        // QTEST compares with the named column of the current row, so "shown" and "key" need no
        // fetch of their own.
        QTEST(window.ComboBox1->currentText(), "shown");
        QTEST(window.ComboBox1->currentData().toString(), "key");
        // Closing writes the file type back, now as its key: "*.EMLX" goes in and "emlx" comes
        // out.
        window.close();
    }
    QTEST(app::UserSettings()->value(QStringLiteral("fileType")).toString(), "key");
}

void SettingsStoreTest::unusableValuesKeepTheWindowsOwn()
{
    ScratchConfig config;
    {
        auto settings = app::UserSettings();
        // Neither the key nor the caption of a kind, so the box must stay at its own choice.
        settings->setValue(QStringLiteral("fileType"), QStringLiteral("*.TXT"));
        settings->setValue(QStringLiteral("port"), QStringLiteral("not a number"));
        // A number this time, but not a usable port, so it must be passed over like the text
        // above.
        settings->setValue(QStringLiteral("imapPort"), 0);
        settings->setValue(QStringLiteral("window/geometry"), QByteArray("garbage"));
    }
    TForm2 designed;
    TForm2 window;
    window.RememberSettings(app::UserSettings());
    QCOMPARE(window.ComboBox1->currentText(), QStringLiteral("*.EML"));
    QCOMPARE(window.spnPort->value(), designed.spnPort->value());
    QCOMPARE(window.spnImapPort->value(), designed.spnImapPort->value());
    QCOMPARE(window.size(), designed.size());

    auto settings = app::UserSettings();
    // Above 65535, the highest port. The window must go back to its own value and not settle for
    // the nearest allowed one.
    settings->setValue(QStringLiteral("port"), 70000);
    // Writes the value out now, since this settings object lives on to the end of the test.
    settings->sync();
    TForm2 outOfRange;
    outOfRange.RememberSettings(app::UserSettings());
    QCOMPARE(outOfRange.spnPort->value(), designed.spnPort->value());
}

QTEST_MAIN(SettingsStoreTest)
#include "tst_settings_store.moc"

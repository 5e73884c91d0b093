// The window, its dialogs and the set-up help in German, French and Spanish: chosen by the
// system's locale, the counts worded with the plural each language uses, Qt's own button texts
// in the same language, and catalogues that are complete and keep every placeholder.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include <cstdio>
#include <cstring>

#include "gui/client_setup_dialog.h"
#include "gui/interface_language.h"
#include "gui/main_window.h"
#include "tests/support/bridge_window.h"
#include "tests/support/temp_dir.h"

namespace {

// The sole argument with which systemLocaleChoosesTheLanguage starts this same program again; main
// then prints the start button's caption and leaves before QtTest sees the argument.
constexpr char kStartCaptionOption[] = "--start-caption-in-system-locale";

// 17 bytes in the file, but the rows of countsTakeTheLanguagesPlural expect the window to count 19
// for one message and 38 for two, so a change here changes those texts as well.
constexpr char kMessage[] = "Subject: a\r\n\r\nA\r\n";

// English again when the test is done with a language.
class LanguageFor {
public:
    explicit LanguageFor(const QString& locale) { app::InstallInterfaceLanguage(QLocale(locale)); }
    // Runs on a failed check too, since QCOMPARE and QVERIFY leave the test by a plain return, so
    // one language cannot leak into the next row.
    ~LanguageFor() { app::InstallInterfaceLanguage(QLocale(QLocale::English)); }
};

// One translated text of a catalogue, with its source.
struct CatalogueEntry {
    QString context;
    QString source;
    QStringList translations;  // one, or one per plural form
    bool finished = true;
};

// A translation's text, or its plural forms, read up to its end.
QStringList ReadTranslation(QXmlStreamReader& xml)
{
    QString text;
    QStringList forms;
    while (xml.readNext() != QXmlStreamReader::EndElement ||
           xml.name() != QLatin1String("translation")) {
        // A cut-off or malformed file never delivers the end tag; without this the loop would not
        // end. ReadCatalogue reports the error afterwards.
        if (xml.atEnd()) break;
        if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
            forms.append(xml.readElementText());
        else if (xml.isCharacters())
            text += xml.text();
    }
    // An empty translation gives a list with one empty text, not an empty list, so the test can
    // tell an empty translation from a missing one.
    return forms.isEmpty() ? QStringList{text} : forms;
}

// Walks the XML once, filling the last entry as its elements come by, and throws when the file
// cannot be opened or is not well-formed. It counts on the order of a .ts file: a context's name
// before its messages, and the message tag before its source and translation.
QList<CatalogueEntry> ReadCatalogue(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QXmlStreamReader xml(&file);
    QList<CatalogueEntry> entries;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Added at the start tag, so that back() below has an entry to fill; a message without
            // a translation element keeps its empty list and fails the completeness test later.
            entries.append({context, {}, {}, true});
        } else if (xml.name() == QLatin1String("source")) {
            entries.back().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // A type attribute with a value, such as unfinished, counts as not finished. It has to
            // be read before ReadTranslation moves the reader off the start tag.
            entries.back().finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            entries.back().translations = ReadTranslation(xml);
        }
    }
    // atEnd() is true after a parse error as well, so only this tells a broken file from one read
    // to its end.
    if (xml.hasError()) throw std::runtime_error(xml.errorString().toStdString());
    return entries;
}

// What a translation must keep of its source: the arguments, the fields the set-up help fills,
// the links and the line breaks.
QStringList Placeholders(const QString& text)
{
    static const QRegularExpression kept(
        QStringLiteral("%\\d|\\{(?:server|port|user|quoted-user)\\}|<a href=\"[^\"]*\">|\n"));
    QStringList found;
    for (const QRegularExpressionMatch& match : kept.globalMatch(text))
        found.append(match.captured());
    // Word order may differ between languages: sorted, "%2 of %1" and "%1 of %2" both give %1, %2.
    // Repeats stay in the list, so a placeholder used twice must be kept twice.
    found.sort();
    return found;
}

}  // namespace

// QtTest runs a slot once per row of the slot with the same name and _data, and QFETCH finds a
// column by the name given there. The first two tests install a language in this process, the
// third only reads the .ts files, and the last leaves the choice to a child process.
class MainWindowLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void windowSpeaksTheLanguage_data();
    void windowSpeaksTheLanguage();
    void countsTakeTheLanguagesPlural_data();
    void countsTakeTheLanguagesPlural();
    void cataloguesAreCompleteAndKeepPlaceholders_data();
    void cataloguesAreCompleteAndKeepPlaceholders();
    void systemLocaleChoosesTheLanguage_data();
    void systemLocaleChoosesTheLanguage();
};

void MainWindowLanguagesTest::windowSpeaksTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QString>("allMailFiles");
    QTest::addColumn<QString>("setupTitle");
    QTest::addColumn<QString>("thunderbirdStart");
    QTest::addColumn<QString>("close");

    QTest::newRow("German") << "de_DE"
                            << "Brücke starten"
                            << "&Datei"
                            << "Alle Mail-Dateien"
                            << "Mail-Programm einrichten"
                            << "1. Öffnen Sie die Konten-Einstellungen"
                            << "Schließen";
    QTest::newRow("French") << "fr_FR"
                            << "Démarrer le pont"
                            << "&Fichier"
                            << "Tous les fichiers de courrier"
                            << "Configurer votre logiciel de messagerie"
                            << "1. Ouvrez Paramètres des comptes"
                            << "Fermer";
    QTest::newRow("Spanish") << "es_ES"
                             << "Iniciar el puente"
                             << "&Archivo"
                             << "Todos los archivos de correo"
                             << "Configurar su programa de correo"
                             << "1. Abra Configuración de las cuentas"
                             << "Cerrar";
    // A language without a catalogue gets the texts as written, Qt's own included.
    QTest::newRow("Italian, not translated") << "it_IT"
                                             << "Start Bridge"
                                             << "&File"
                                             << "All mail files"
                                             << "Set up your mail client"
                                             << "1. Open Account Settings"
                                             << "Close";
}

void MainWindowLanguagesTest::windowSpeaksTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, start);
    QFETCH(QString, fileMenu);
    QFETCH(QString, allMailFiles);
    QFETCH(QString, setupTitle);
    QFETCH(QString, thunderbirdStart);
    QFETCH(QString, close);

    // Comes before the window, because the texts are expected right after construction; declared
    // first, it is also destroyed last, so the window is gone when English returns.
    const LanguageFor language(locale);
    TForm2 window;
    QCOMPARE(window.btnStartServer->text(), start);
    QCOMPARE(window.File1->title(), fileMenu);
    QCOMPARE(window.ComboBox1->itemText(window.ComboBox1->count() - 1), allMailFiles);
    // The search still asks for the file type by its own key, in every language.
    QCOMPARE(window.ComboBox1->itemData(window.ComboBox1->count() - 1).toString(), QStringLiteral("all"));
    window.ShowClientSetup();
    auto* setup = window.findChild<app::ClientSetupDialog*>();
    QVERIFY(setup);
    QCOMPARE(setup->windowTitle(), setupTitle);
    QVERIFY(setup->findChild<QPlainTextEdit*>(QStringLiteral("txtThunderbird"))
                ->toPlainText()
                .startsWith(thunderbirdStart));
    const QPushButton* closeButton =
        setup->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
    QCOMPARE(closeButton->text(), close);
    setup->close();
}

void MainWindowLanguagesTest::countsTakeTheLanguagesPlural_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("outcome");
    // Breaks off before the port number, which the rows do not fix; the test compares only the
    // beginning.
    QTest::addColumn<QString>("serving");
    QTest::addColumn<QString>("stopped");

    // With no messages the test returns before it starts the bridge, so the rows for none leave
    // the last two columns empty.
    QTest::newRow("English, none") << "en_US" << 0 << "0 messages ready (0 bytes)."
                                   << ""
                                   << "";
    QTest::newRow("English, one") << "en_US" << 1 << "1 message ready (19 bytes)."
                                  << "Serving 1 message at port "
                                  << "Sent 0 of 1 messages";
    QTest::newRow("English, two") << "en_US" << 2 << "2 messages ready (38 bytes)."
                                  << "Serving 2 messages at port "
                                  << "Sent 0 of 2 messages";
    QTest::newRow("German, none") << "de_DE" << 0 << "0 Nachrichten bereit (0 Byte)."
                                  << ""
                                  << "";
    // In "0 von 1 Nachricht" the noun follows the total, not the number sent: 0 by itself would
    // take the plural, as in the row above.
    QTest::newRow("German, one") << "de_DE" << 1 << "1 Nachricht bereit (19 Byte)."
                                 << "Die Brücke bietet 1 Nachricht an Port "
                                 << "0 von 1 Nachricht gesendet";
    QTest::newRow("German, two") << "de_DE" << 2 << "2 Nachrichten bereit (38 Byte)."
                                 << "Die Brücke bietet 2 Nachrichten an Port "
                                 << "0 von 2 Nachrichten gesendet";
    // French counts none as one.
    QTest::newRow("French, none") << "fr_FR" << 0 << "0 message prêt (0 octet)."
                                  << ""
                                  << "";
    // The two counts take their plural separately: one message is singular while its 19 bytes are
    // plural, so a single plural choice for the whole text would get one of them wrong.
    QTest::newRow("French, one") << "fr_FR" << 1 << "1 message prêt (19 octets)."
                                 << "Le pont sert 1 message sur le port "
                                 << "Message envoyé : 0 sur 1";
    QTest::newRow("French, two") << "fr_FR" << 2 << "2 messages prêts (38 octets)."
                                 << "Le pont sert 2 messages sur le port "
                                 << "Messages envoyés : 0 sur 2";
    QTest::newRow("Spanish, none") << "es_ES" << 0 << "0 mensajes listos (0 bytes)."
                                   << ""
                                   << "";
    QTest::newRow("Spanish, one") << "es_ES" << 1 << "1 mensaje listo (19 bytes)."
                                  << "El puente sirve 1 mensaje en el puerto "
                                  << "Mensaje enviado: 0 de 1";
    QTest::newRow("Spanish, two") << "es_ES" << 2 << "2 mensajes listos (38 bytes)."
                                  << "El puente sirve 2 mensajes en el puerto "
                                  << "Mensajes enviados: 0 de 2";
}

void MainWindowLanguagesTest::countsTakeTheLanguagesPlural()
{
    QFETCH(QString, locale);
    QFETCH(int, messages);
    QFETCH(QString, outcome);
    QFETCH(QString, serving);
    QFETCH(QString, stopped);

    const LanguageFor language(locale);
    testsupport::TempDir folder;
    for (int i = 0; i < messages; ++i) folder.Write(std::to_string(i) + ".eml", kMessage);
    // Keeps the folder from being empty in the rows with no message, and must not add to the count
    // in the others.
    folder.Write("notes.txt", "not listed");
    testsupport::BridgeWindow bridge(folder.Path());
    TForm2& window = bridge.Window();
    QCOMPARE(window.lblOutcome->text(), outcome);
    if (messages == 0) return;
    bridge.Start();
    QVERIFY2(window.lblOutcome->text().startsWith(serving), qPrintable(window.lblOutcome->text()));
    bridge.ClickStop();
    QCOMPARE(window.lblOutcome->text(), stopped);
    // The log stays English.
    QVERIFY(bridge.Log().contains(QStringLiteral("MAILFERRY STARTED POP3 at Port:")));
}

void MainWindowLanguagesTest::cataloguesAreCompleteAndKeepPlaceholders_data()
{
    QTest::addColumn<QString>("catalogue");
    // Names the .ts sources below a directory fixed at build time, such as mailferry_de.ts, so the
    // test needs neither a window nor an installed language.
    for (const char* language : {"de", "fr", "es"})
        QTest::newRow(language) << QStringLiteral(MAILFERRY_TRANSLATIONS_DIR "/mailferry_%1.ts")
                                       .arg(QLatin1String(language));
}

void MainWindowLanguagesTest::cataloguesAreCompleteAndKeepPlaceholders()
{
    QFETCH(QString, catalogue);

    const QList<CatalogueEntry> entries = ReadCatalogue(catalogue);
    // Without a lower bound a nearly empty catalogue would pass, as the loop below would find
    // nothing to complain about.
    QVERIFY(entries.size() > 100);
    for (const CatalogueEntry& entry : entries) {
        const QByteArray where =
            (entry.context + QStringLiteral(": ") + entry.source.left(60)).toUtf8();
        QVERIFY2(entry.finished, where + " is not finished");
        QVERIFY2(!entry.translations.isEmpty(), where + " has no translation");
        const bool plural = entry.translations.size() > 1;
        for (const QString& translation : entry.translations) {
            QVERIFY2(!translation.trimmed().isEmpty(), where + " is empty");
            // A plural form may leave out the count's own argument where the word says it.
            QStringList wanted = Placeholders(entry.source);
            QStringList kept = Placeholders(translation);
            if (plural) {
                wanted.removeAll(QStringLiteral("%n"));
                kept.removeAll(QStringLiteral("%n"));
            }
            QVERIFY2(kept == wanted, where + " keeps " + kept.join(QLatin1Char(' ')).toUtf8() +
                                         " of " + wanted.join(QLatin1Char(' ')).toUtf8());
            // A shortcut key in the source has one in the translation.
            const bool shortcut =
                entry.source.contains(QRegularExpression(QStringLiteral("&[^& ]")));
            // Works one way only: a translation may have a shortcut where the source has none. A
            // doubled ampersand, as in "Save && close", shows a plain & and is not taken for a
            // shortcut, because the first is followed by & and the second by a space.
            QVERIFY2(
                !shortcut || translation.contains(QRegularExpression(QStringLiteral("&[^& ]"))),
                where + " lost its shortcut key");
        }
    }
}

void MainWindowLanguagesTest::systemLocaleChoosesTheLanguage_data()
{
    QTest::addColumn<QString>("lang");
    // An empty lcAll or language means that the variable is not set at all for the child.
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("caption");

    const auto row = [](const char* name, const char* lang, const char* lcAll, const char* language,
                        const char* caption) {
        QTest::newRow(name) << lang << lcAll << language << QString::fromUtf8(caption);
    };
    row("LANG German", "de_DE.UTF-8", "", "", "Brücke starten");
    row("LANG French", "fr_FR.UTF-8", "", "", "Démarrer le pont");
    row("LANG Spanish", "es_ES.UTF-8", "", "", "Iniciar el puente");
    row("LANG Austrian German", "de_AT.UTF-8", "", "", "Brücke starten");
    row("LC_ALL over LANG", "de_DE.UTF-8", "es_ES.UTF-8", "", "Iniciar el puente");
    row("LANG British English", "en_GB.UTF-8", "", "", "Start Bridge");
    row("LANG Italian, not translated", "it_IT.UTF-8", "", "", "Start Bridge");
    row("C locale", "C", "", "", "Start Bridge");
    // LANGUAGE lists the languages a user reads, in order, before the locale's own.
    row("LANGUAGE before LANG", "en_US.UTF-8", "", "it:fr", "Démarrer le pont");
}

// The choice a started program makes, in a process of its own that has only the environment.
void MainWindowLanguagesTest::systemLocaleChoosesTheLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, lcAll);
    QFETCH(QString, language);
    QFETCH(QString, caption);

    // Starts from the surroundings of the test, so that the child still finds what it needs to
    // open a window, such as the display settings.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Left over from the machine running the test, these could override LANG and decide the
    // language in place of the row.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LC_NUMERIC"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("LANG"), lang);
    if (!lcAll.isEmpty()) environment.insert(QStringLiteral("LC_ALL"), lcAll);
    if (!language.isEmpty()) environment.insert(QStringLiteral("LANGUAGE"), language);
    QProcess child;
    child.setProcessEnvironment(environment);
    // Runs this very executable again; the option makes main take its short branch instead of
    // running the tests, which would start further children.
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kStartCaptionOption)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    // The whole output must be the caption, so main writes it without a line end and nothing else
    // may go to standard output.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), caption);
}

int main(int argc, char** argv)
{
    // Built before the branch because both ways create widgets; it also takes Qt's own options out
    // of argc, so the count below sees only what is left.
    QApplication application(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], kStartCaptionOption) == 0) {
        app::InstallInterfaceLanguage(QLocale::system());
        const TForm2 window;
        std::fputs(window.btnStartServer->text().toUtf8().constData(), stdout);
        return 0;
    }
    MainWindowLanguagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window_languages.moc"

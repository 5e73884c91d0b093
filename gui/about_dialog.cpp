/*
 * Puts the version and the library list into a translated HTML template and shows the result in a
 * message box.
 */
#include "gui/about_dialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

#include <openssl/crypto.h>

namespace app {
namespace {

// Never instantiated; it lends its translation context to the free functions here.
class AboutDialog {
    Q_DECLARE_TR_FUNCTIONS(AboutDialog)
};

// One entry per library the program links; a new library adds its line here.
QStringList Libraries()
{
    // The Qt and OpenSSL versions are asked of the libraries loaded at run time, which can differ
    // from the headers compiled against.
    return {
        QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())),
        AboutDialog::tr("OpenSSL's libcrypto (%1)")
            .arg(QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION))),
        AboutDialog::tr("GMime 3, for Outlook messages"),
    };
}

}  // namespace

QString AboutText(const QString& version)
{
    QStringList libraries;
    for (const QString& library : Libraries()) libraries.append(library.toHtmlEscaped());
    // Trimming drops the trailing space an empty version leaves.
    const QString title = QStringLiteral("Vantrel Mailferry %1").arg(version).trimmed();
    // The two-argument arg fills both places in one pass, so a %2 inside the title is not replaced
    // in turn.
    return AboutDialog::tr(
               "<h3>%1</h3>"
               "<p>Serves stored mail (mail files, Outlook messages, mbox files, "
               "Maildir folders) to mail clients through a local POP3 server, and "
               "IMAP beside it. The files are never changed.</p>"
               "<p>Licence: proprietary; all rights reserved by Vantrel.</p>"
               "<p>Built with:<br>%2</p>")
        .arg(title.toHtmlEscaped(), libraries.join(QStringLiteral("<br>")));
}

void ShowAbout(QWidget* parent)
{
    QMessageBox::about(parent, AboutDialog::tr("About Vantrel Mailferry"),
                       AboutText(QCoreApplication::applicationVersion()));
}

}  // namespace app

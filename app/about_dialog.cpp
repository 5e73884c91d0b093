/*
 * Builds the rich text of the About box and shows it in a modal message box. Plain text is escaped
 * piece by piece before it meets the markup: the library lines before they are joined with <br>,
 * the title just before it goes in.
 */
#include "app/about_dialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

#include <openssl/crypto.h>

namespace app {
namespace {

// One entry per library the program links; a new library adds its line here.
QStringList Libraries()
{
    return {
        QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("OpenSSL's libcrypto (%1)")
            .arg(QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION))),
    };
}

}  // namespace

QString AboutText(const QString& version)
{
    QStringList libraries;
    for (const QString& library : Libraries()) libraries.append(library.toHtmlEscaped());
    // Trimming drops the space that an empty version would leave after the name.
    const QString title = QStringLiteral("Vantrel Mailferry %1").arg(version).trimmed();
    // Both texts go in through one arg call, so a percent sign and digit inside the title is not
    // taken for a place marker.
    return QStringLiteral("<h3>%1</h3>"
                          "<p>Serves a folder of stored mail files to mail clients through a "
                          "local POP3 server. The files are never changed.</p>"
                          "<p>Licence: GPL-3.0-or-later.</p>"
                          "<p>Built with:<br>%2</p>")
        .arg(title.toHtmlEscaped(), libraries.join(QStringLiteral("<br>")));
}

void ShowAbout(QWidget* parent)
{
    QMessageBox::about(parent, QStringLiteral("About Vantrel Mailferry"),
                       AboutText(QCoreApplication::applicationVersion()));
}

}  // namespace app

#include "gui/client_setup_text.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace app {
namespace {

// The translation context of the set-up help.
class ClientSetupText {
    Q_DECLARE_TR_FUNCTIONS(ClientSetupText)
};

// The configuration files quote the user name; a quote or backslash in it is escaped.
QString Quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Fills the {server}, {port}, {user} and {quoted-user} fields in one pass, so that a value
// holding a field's name stays as it is.
QString Filled(const QString& text, const ClientSetup& setup, const QString& server = kLocalServer)
{
    static const QRegularExpression field(
        QStringLiteral("\\{(server|port|user|quoted-user)\\}"));
    QString filled;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& match : field.globalMatch(text)) {
        filled += text.mid(copied, match.capturedStart() - copied);
        const QString name = match.captured(1);
        if (name == QLatin1String("server")) filled += server;
        else if (name == QLatin1String("port")) filled += QString::number(setup.port);
        else if (name == QLatin1String("user")) filled += setup.user;
        else filled += Quoted(setup.user);
        copied = match.capturedEnd();
    }
    return filled + text.mid(copied);
}

}  // namespace

QString NoEncryption() { return ClientSetupText::tr("None (no encryption)"); }

QString NormalPassword() { return ClientSetupText::tr("Normal password"); }

bool ReachableFromOtherComputers(const ClientSetup& setup)
{
    return !setup.onlyThisComputer && !setup.networkAddress.isEmpty();
}

QString OtherComputersServer(const ClientSetup& setup)
{
    if (setup.onlyThisComputer)
        return ClientSetupText::tr("none while \"Only this computer\" is ticked");
    if (setup.networkAddress.isEmpty())
        return ClientSetupText::tr("this computer's address (not known)");
    return setup.networkAddress;
}

QString ImapNote(const ClientSetup& setup)
{
    if (!setup.imapPort) return {};
    return ClientSetupText::tr("To keep the folders, choose IMAP in place of POP3: server %1, "
                               "port %2, the other values as for POP3.")
        .arg(kLocalServer)
        .arg(*setup.imapPort);
}

QString ThunderbirdSteps(const ClientSetup& setup)
{
    return Filled(ClientSetupText::tr(
        "1. Open Account Settings, then Account Actions > Add Mail Account.\n"
        "2. Enter your name, any e-mail address and the bridge password, then choose "
        "Configure manually.\n"
        "3. Incoming server: POP3, hostname {server}, port {port}, connection security None, "
        "authentication Normal password, username {user}.\n"
        "4. Outgoing server: any values; the bridge only hands out mail.\n"
        "5. Press Done. Thunderbird warns that the connection is not encrypted: tick "
        "\"I understand the risks\" and confirm. The bridge runs on this computer, so the "
        "password does not leave it.\n"
        "6. Press Get Messages while the bridge is started.\n"), setup);
}

QString EvolutionSteps(const ClientSetup& setup)
{
    return Filled(ClientSetupText::tr(
        "1. Choose Edit > Accounts, then Add > Mail Account.\n"
        "2. Identity: your name and any e-mail address; untick looking up the mail server "
        "details.\n"
        "3. Receiving Email: server type POP, server {server}, port {port}, username {user}, "
        "encryption method No encryption, authentication Password.\n"
        "4. Sending Email: any values; the bridge only hands out mail. Then Next and Apply.\n"
        "5. Press Send / Receive while the bridge is started; Evolution asks for the bridge "
        "password.\n"), setup);
}

QString OutlookSteps(const ClientSetup& setup)
{
    QString steps = ClientSetupText::tr(
        "Outlook runs on another computer, which reaches the bridge at this computer's "
        "network address.\n");
    if (setup.onlyThisComputer)
        steps += ClientSetupText::tr("First untick \"Only this computer\" in the window, then start "
                                "the bridge again.\n");
    const QString server = ReachableFromOtherComputers(setup)
                               ? setup.networkAddress
                               : ClientSetupText::tr("this computer's address");
    return steps + Filled(ClientSetupText::tr(
        "1. Choose File > Add Account, enter any e-mail address, open Advanced options, tick "
        "\"Let me set up my account manually\" and press Connect.\n"
        "2. Choose POP.\n"
        "3. Incoming mail: server {server}, port {port}; untick \"This server requires an "
        "encrypted connection (SSL/TLS)\" and \"Require logon using Secure Password "
        "Authentication (SPA)\".\n"
        "4. Outgoing mail: any values; the bridge only hands out mail.\n"
        "5. When asked, give the user name {user} and the bridge password.\n"), setup, server);
}

QString FetchmailConfig(const ClientSetup& setup)
{
    return Filled(QStringLiteral(
        "# ~/.fetchmailrc (then: chmod 600 ~/.fetchmailrc)\n"
        "# Run: fetchmail. It asks for the bridge password.\n"
        "# sslproto '' lets it log in without TLS, which the\n"
        "# bridge does not offer. keep leaves the messages on\n"
        "# the bridge, and uidl remembers them (~/.fetchids),\n"
        "# so a second run downloads nothing twice.\n"
        "poll {server} service {port} protocol pop3 uidl auth password\n"
        "    user {quoted-user}\n"
        "    sslproto '' keep\n"), setup);
}

QString GetmailConfig(const ClientSetup& setup)
{
    return Filled(QStringLiteral(
        "# ~/.getmail/getmailrc\n"
        "# Run: getmail. It asks for the bridge password.\n"
        "# The Maildir must exist:\n"
        "# mkdir -p ~/Maildir/cur ~/Maildir/new ~/Maildir/tmp\n"
        "[retriever]\n"
        "type = SimplePOP3Retriever\n"
        "server = {server}\n"
        "port = {port}\n"
        "username = {user}\n"
        "\n"
        "[destination]\n"
        "type = Maildir\n"
        "path = ~/Maildir/\n"
        "\n"
        "[options]\n"
        "# Only messages it has not seen: getmail keeps their\n"
        "# unique-ids in ~/.getmail/oldmail-*.\n"
        "read_all = false\n"
        "delete = false\n"), setup);
}

QString MpopConfig(const ClientSetup& setup)
{
    return Filled(QStringLiteral(
        "# ~/.mpoprc (then: chmod 600 ~/.mpoprc)\n"
        "# Run: mpop. It asks for the bridge password.\n"
        "# The Maildir must exist:\n"
        "# mkdir -p ~/Maildir/cur ~/Maildir/new ~/Maildir/tmp\n"
        "account mailferry\n"
        "host {server}\n"
        "port {port}\n"
        "user {user}\n"
        "tls off\n"
        "auth user\n"
        "delivery maildir ~/Maildir\n"
        "keep on\n"
        "\n"
        "account default : mailferry\n"), setup);
}

}  // namespace app

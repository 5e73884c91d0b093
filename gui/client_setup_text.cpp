/*
 * Turns one ClientSetup into the texts that tell a user how to fetch mail from the bridge: single
 * values, numbered steps and configuration files. The short values are put together with tr and
 * arg, while the longer texts are templates with fields in braces, which Filled replaces once the
 * variant for the TLS and port settings has been chosen. Nothing is stored between calls, so a
 * changed setting shows only when the texts are built again. Steps and notes go through tr; the
 * configuration files do not.
 */
#include "gui/client_setup_text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace app {
namespace {

// The translation context of the set-up help.
class ClientSetupText {
    // The class name is the context under which the catalogues hold these texts, so after a rename
    // they appear in English until the catalogues follow. The static tr it declares lets the free
    // functions below translate without a QObject.
    Q_DECLARE_TR_FUNCTIONS(ClientSetupText)
};

// The configuration files quote the user name; a quote or backslash in it is escaped.
QString Quoted(const QString& text)
{
    QString escaped = text;
    // Backslashes go first: the other way round, the backslash put before a quote would itself be
    // doubled. The name a"b becomes "a\"b"; in the wrong order it would become "a\\"b", where the
    // middle quote ends the string early.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Fills the {server}, {port}, {user}, {quoted-user}, {pop3s-port}, {imap-port}, {imaps-port},
// {quoted-certificate}, {sha256} and {md5} fields in one pass, so that a value holding a field's
// name stays as it is.
QString Filled(const QString& text, const ClientSetup& setup, const QString& server = kLocalServer)
{
    // Both braces belong to the pattern, so "port" cannot match inside {pop3s-port}, and braces
    // around other words are left alone. The expression is compiled once, on the first call, and
    // then shared by calls from any thread.
    static const QRegularExpression field(QStringLiteral(
        "\\{(server|port|user|quoted-user|pop3s-port|imap-port|imaps-port|quoted-certificate|sha256|md5)\\}"));
    // An unset port becomes an empty string, not 0. A template may therefore use {pop3s-port} or
    // {imap-port} only where the caller has already found that port set.
    const auto port = [](const std::optional<int>& number) { return number ? QString::number(*number) : QString(); };
    QString filled;
    qsizetype copied = 0;
    // copied is the index in text just past the last field handled. In "port {port};" the field
    // spans 5 to 11, so the loop appends "port " and the number and sets copied to 11; the ";" is
    // left for the return.
    for (const QRegularExpressionMatch& match : field.globalMatch(text)) {
        filled += text.mid(copied, match.capturedStart() - copied);
        const QString name = match.captured(1);
        // The pattern admits ten names, and the final else takes the one not tested for, md5. A
        // name added to the pattern needs its own branch here, or it would be filled with the MD5
        // fingerprint.
        if (name == QLatin1String("server")) filled += server;
        else if (name == QLatin1String("port")) filled += QString::number(setup.port);
        else if (name == QLatin1String("user")) filled += setup.user;
        else if (name == QLatin1String("quoted-user")) filled += Quoted(setup.user);
        else if (name == QLatin1String("pop3s-port")) filled += port(setup.tls.Pop3sPort);
        else if (name == QLatin1String("imap-port")) filled += port(setup.imapPort);
        else if (name == QLatin1String("imaps-port")) filled += port(setup.tls.ImapsPort);
        else if (name == QLatin1String("quoted-certificate"))
            filled += Quoted(QString::fromStdString(setup.tls.CertificateFile));
        else if (name == QLatin1String("sha256")) filled += setup.sha256Fingerprint;
        else filled += setup.md5Fingerprint;
        copied = match.capturedEnd();
    }
    // A text without fields comes back whole, since copied is then still 0.
    return filled + text.mid(copied);
}

}  // namespace

// A function rather than a constant, so that tr runs at each call and finds the language installed
// by then; a constant would be set before any translator is.
QString NoEncryption() { return ClientSetupText::tr("None (no encryption)"); }

QString NormalPassword() { return ClientSetupText::tr("Normal password"); }

bool ReachableFromOtherComputers(const ClientSetup& setup)
{
    // Setup can hold an address while onlyThisComputer is set, and can lack one while it is not,
    // so both are tested. ListeningSummary and OutlookSteps ask this before they show
    // networkAddress.
    return !setup.onlyThisComputer && !setup.networkAddress.isEmpty();
}

QString OtherComputersServer(const ClientSetup& setup)
{
    // Tested before the address, so that a known address is not shown while other computers cannot
    // use it. Both texts returned here and below are explanations to read, not servers to enter.
    if (setup.onlyThisComputer)
        return ClientSetupText::tr("none while \"Only this computer\" is ticked");
    if (setup.networkAddress.isEmpty())
        return ClientSetupText::tr("this computer's address (not known)");
    return setup.networkAddress;
}

QString ImapNote(const ClientSetup& setup)
{
    // Also guards the dereference of imapPort below.
    if (!setup.imapPort) return {};
    // The first arg fills %1 and the second %2. A port is written in plain digits, 1143 and not
    // 1,143, because the markers are not the localized %L form.
    return ClientSetupText::tr("To keep the folders, choose IMAP in place of POP3: server %1, "
                               "port %2, the other values as for POP3.")
        .arg(kLocalServer)
        .arg(*setup.imapPort);
}

QString ConnectionSecurity(const ClientSetup& setup)
{
    // Offered decides before the ports do: a POP3 over TLS port that is set while TLS is not
    // offered must not appear as a choice.
    if (!setup.tls.Offered) return NoEncryption();
    if (setup.tls.Pop3sPort)
        return ClientSetupText::tr("STARTTLS (or SSL/TLS on port %1)").arg(*setup.tls.Pop3sPort);
    return ClientSetupText::tr("STARTTLS");
}

QString ListeningSummary(const ClientSetup& setup)
{
    // The summary has three parts: who can connect and where, the ports, and the TLS rule. With
    // other computers allowed but no address known, the words "this computer's address" stand in,
    // so the sentence still reads whole.
    const QString where =
        setup.onlyThisComputer
            ? ClientSetupText::tr("This computer only, at %1").arg(kLocalServer)
            : ClientSetupText::tr("This computer and other computers, at %1 and %2")
                  .arg(kLocalServer, ReachableFromOtherComputers(setup)
                                         ? setup.networkAddress
                                         : ClientSetupText::tr("this computer's address"));
    // POP3 is listed without a condition, IMAP when its port is set, and the TLS ports only while
    // TLS is offered as well. Ports 110, 143 and 995 give "POP3 port 110, IMAP port 143, POP3 over
    // TLS port 995".
    QStringList ports{ClientSetupText::tr("POP3 port %1").arg(setup.port)};
    if (setup.imapPort) ports << ClientSetupText::tr("IMAP port %1").arg(*setup.imapPort);
    if (setup.tls.Offered && setup.tls.Pop3sPort)
        ports << ClientSetupText::tr("POP3 over TLS port %1").arg(*setup.tls.Pop3sPort);
    if (setup.tls.Offered && setup.tls.ImapsPort)
        ports << ClientSetupText::tr("IMAP over TLS port %1").arg(*setup.tls.ImapsPort);
    QString tls;
    // The order carries the meaning: RequiredForAll outranks the rule for remote peers, and that
    // rule counts only when other computers are let in. With onlyThisComputer set,
    // RequiredForRemotePeers alone therefore still gives "TLS offered, not required."
    if (!setup.tls.Offered) tls = ClientSetupText::tr("No TLS.");
    else if (setup.tls.RequiredForAll) tls = ClientSetupText::tr("TLS required of every client.");
    else if (!setup.onlyThisComputer && setup.tls.RequiredForRemotePeers)
        tls = ClientSetupText::tr("TLS required of other computers; clients on this computer may "
                                  "log in without it.");
    else if (!setup.onlyThisComputer)
        tls = ClientSetupText::tr("TLS offered, not required: other computers may log in "
                                  "unencrypted.");
    else tls = ClientSetupText::tr("TLS offered, not required.");
    // Passing all three to one arg call replaces the markers in a single pass, so a percent sign
    // inside a part is not taken for a marker. The TLS sentence brings its own full stop.
    return ClientSetupText::tr("%1: %2. %3").arg(where, ports.join(QStringLiteral(", ")), tls);
}

QString ThunderbirdSteps(const ClientSetup& setup)
{
    // tr gets the text with its fields still in braces, since the catalogue is searched by that
    // exact text; Filled works on the translation. A translation must therefore keep names such as
    // {server} unchanged.
    if (!setup.tls.Offered)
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
    // STARTTLS begins on the ordinary POP3 port, so {port} is right here even when a separate TLS
    // port is set. The fingerprint lets the user compare the certificate shown with the bridge's
    // own.
    return Filled(ClientSetupText::tr(
        "1. Open Account Settings, then Account Actions > Add Mail Account.\n"
        "2. Enter your name, any e-mail address and the bridge password, then choose "
        "Configure manually.\n"
        "3. Incoming server: POP3, hostname {server}, port {port}, connection security STARTTLS, "
        "authentication Normal password, username {user}.\n"
        "4. Outgoing server: any values; the bridge only hands out mail.\n"
        "5. Press Done while the bridge is started. Thunderbird says that it does not trust the "
        "bridge's certificate: choose View Certificate, check that its SHA-256 fingerprint is "
        "{sha256}, then keep \"Permanently store this exception\" ticked and press Confirm "
        "Security Exception.\n"
        "6. Press Get Messages while the bridge is started.\n"), setup);
}

// Like ThunderbirdSteps, describes a client on this computer: no server is passed, so Filled puts
// in kLocalServer. Whether TLS is offered decides the encryption method and whether the
// certificate step is there.
QString EvolutionSteps(const ClientSetup& setup)
{
    if (!setup.tls.Offered)
        return Filled(ClientSetupText::tr(
            "1. Choose Edit > Accounts, then Add > Mail Account.\n"
            "2. Identity: your name and any e-mail address; untick looking up the mail server "
            "details.\n"
            "3. Receiving Email: server type POP, server {server}, port {port}, username {user}, "
            "encryption method No encryption, authentication Password.\n"
            "4. Sending Email: any values; the bridge only hands out mail. Then Next and Apply.\n"
            "5. Press Send / Receive while the bridge is started; Evolution asks for the bridge "
            "password.\n"), setup);
    // The certificate check comes last because Evolution shows the certificate when it first
    // connects, which is at Send / Receive in step 5.
    return Filled(ClientSetupText::tr(
        "1. Choose Edit > Accounts, then Add > Mail Account.\n"
        "2. Identity: your name and any e-mail address; untick looking up the mail server "
        "details.\n"
        "3. Receiving Email: server type POP, server {server}, port {port}, username {user}, "
        "encryption method STARTTLS after connecting, authentication Password.\n"
        "4. Sending Email: any values; the bridge only hands out mail. Then Next and Apply.\n"
        "5. Press Send / Receive while the bridge is started; Evolution asks for the bridge "
        "password.\n"
        "6. Evolution says that it cannot trust the bridge's certificate: view it, check that "
        "its SHA-256 fingerprint is {sha256}, then choose Accept Permanently.\n"), setup);
}

QString OutlookSteps(const ClientSetup& setup)
{
    // This opening text, with the sentence added below, is put before the result of Filled and
    // does not pass through it, so a field written here would reach the user still in braces.
    QString steps = ClientSetupText::tr(
        "Outlook runs on another computer, which reaches the bridge at this computer's "
        "network address.\n");
    if (setup.onlyThisComputer)
        steps += ClientSetupText::tr("First untick \"Only this computer\" in the window, then start "
                                "the bridge again.\n");
    // While no other computer can connect, words take the place of the address, even if one is
    // known. The steps can then be read in advance, and name the address once the setting has
    // changed.
    const QString server = ReachableFromOtherComputers(setup)
                               ? setup.networkAddress
                               : ClientSetupText::tr("this computer's address");
    if (!setup.tls.Offered)
        return steps + Filled(ClientSetupText::tr(
            "1. Choose File > Add Account, enter any e-mail address, open Advanced options, tick "
            "\"Let me set up my account manually\" and press Connect.\n"
            "2. Choose POP.\n"
            "3. Incoming mail: server {server}, port {port}; untick \"This server requires an "
            "encrypted connection (SSL/TLS)\" and \"Require logon using Secure Password "
            "Authentication (SPA)\".\n"
            "4. Outgoing mail: any values; the bridge only hands out mail.\n"
            "5. When asked, give the user name {user} and the bridge password.\n"), setup, server);
    // Only the incoming server step depends on the TLS port. With 995 set, the user ticks SSL/TLS
    // and enters 995; without one, the step uses the POP3 port with STARTTLS. The test also keeps
    // {pop3s-port} from being filled with nothing.
    const QString incoming =
        setup.tls.Pop3sPort
            ? ClientSetupText::tr(
                  "3. Incoming mail: server {server}; tick \"This server requires an encrypted "
                  "connection (SSL/TLS)\", then enter port {pop3s-port}; untick \"Require logon "
                  "using Secure Password Authentication (SPA)\".\n")
            : ClientSetupText::tr(
                  "3. Incoming mail: server {server}, port {port}, encrypted connection STARTTLS; "
                  "untick \"Require logon using Secure Password Authentication (SPA)\".\n");
    // The pieces are translated one by one, as each is its own catalogue entry, and joined before
    // Filled, so that one call fills the fields of the chosen step too.
    return steps + Filled(ClientSetupText::tr(
        "1. Choose File > Add Account, enter any e-mail address, open Advanced options, tick "
        "\"Let me set up my account manually\" and press Connect.\n"
        "2. Choose POP.\n") + incoming + ClientSetupText::tr(
        "4. Outgoing mail: any values; the bridge only hands out mail.\n"
        "5. When asked, give the user name {user} and the bridge password.\n"
        "6. Outlook warns that the bridge's certificate cannot be verified. Save it with "
        "\"Save certificate…\" in the window's TLS settings, copy the file to the Outlook "
        "computer, open it there and choose Install Certificate, Current User, \"Trusted Root "
        "Certification Authorities\"; then Outlook connects without the warning.\n"), setup, server);
}

// Builds a ~/.fetchmailrc from fixed comments, a poll entry for the TLS setting and the closing
// options. {quoted-user} and {quoted-certificate} bring their own quotation marks, so the
// templates must not add any.
QString FetchmailConfig(const ClientSetup& setup)
{
    if (!setup.tls.Offered)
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
    // Each variant ends inside the user entry, with no blank or closing line, because the options
    // appended below continue it. With a TLS port, ssl encrypts from the first byte; otherwise
    // fetchmail starts TLS on the POP3 port.
    const QString tls = setup.tls.Pop3sPort
                            ? QStringLiteral("poll {server} service {pop3s-port} protocol pop3 uidl auth password\n"
                                             "    user {quoted-user}\n"
                                             "    ssl sslcertck sslcertfile {quoted-certificate}\n")
                            : QStringLiteral("poll {server} service {port} protocol pop3 uidl auth password\n"
                                             "    user {quoted-user}\n"
                                             "    sslproto 'TLS1.2+' sslcertck sslcertfile {quoted-certificate}\n");
    // The fingerprint is MD5 because that is what fetchmail's sslfingerprint compares. It holds
    // only hex digits and colons, so the quotation marks in the template are enough without
    // Quoted.
    return Filled(QStringLiteral(
        "# ~/.fetchmailrc (then: chmod 600 ~/.fetchmailrc)\n"
        "# Run: fetchmail. It asks for the bridge password.\n"
        "# It trusts the bridge's certificate file alone and\n"
        "# checks its MD5 fingerprint; on another computer\n"
        "# save the certificate there and give its path.\n"
        "# sslcommonname is a name the certificate holds:\n"
        "# localhost for the bridge's own, which fetchmail\n"
        "# needs as it does not match addresses. keep\n"
        "# leaves the messages on the bridge, and uidl\n"
        "# remembers them (~/.fetchids), so a second run\n"
        "# downloads nothing twice.\n") + tls + QStringLiteral(
        "    sslcommonname localhost sslfingerprint \"{md5}\" keep\n"), setup);
}

QString GetmailConfig(const ClientSetup& setup)
{
    // getmail speaks TLS only from the first byte, on the TLS port.
    const bool tls = setup.tls.Offered && setup.tls.Pop3sPort;
    QString retriever;
    // getmail reads ssl_fingerprints as a Python tuple, and the comma after the single entry is
    // what makes it one: without it the brackets would hold a plain string.
    if (tls)
        retriever = QStringLiteral(
            "[retriever]\n"
            "type = SimplePOP3SSLRetriever\n"
            "server = {server}\n"
            "port = {pop3s-port}\n"
            "username = {user}\n"
            "# The bridge's certificate, by its SHA-256 fingerprint.\n"
            "ssl_fingerprints = (\"{sha256}\",)\n");
    else
        retriever = QStringLiteral(
            "[retriever]\n"
            "type = SimplePOP3Retriever\n"
            "server = {server}\n"
            "port = {port}\n"
            "username = {user}\n");
    // Covers TLS offered without a TLS port: the plain retriever is kept and the note goes above
    // its section. If TLS is not offered at all, no note appears, as a port would not help.
    if (setup.tls.Offered && !tls)
        retriever.prepend(QStringLiteral(
            "# getmail cannot start TLS on the POP3 port: give\n"
            "# the bridge a POP3-over-TLS port for it.\n"));
    // Filled runs over the joined text, so the fields of whichever retriever was chosen are
    // replaced here. The [destination] and [options] sections are the same for each variant.
    return Filled(QStringLiteral(
        "# ~/.getmail/getmailrc\n"
        "# Run: getmail. It asks for the bridge password.\n"
        "# The Maildir must exist:\n"
        "# mkdir -p ~/Maildir/cur ~/Maildir/new ~/Maildir/tmp\n") + retriever + QStringLiteral(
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
    // tls_starttls begins TLS on the ordinary POP3 port, so unlike getmail, mpop needs no TLS port
    // and {port} below suits both variants. The fingerprint identifies the certificate, so no
    // certificate file is named.
    const QString tls = setup.tls.Offered
                            ? QStringLiteral("tls on\n"
                                             "tls_starttls on\n"
                                             "# The bridge's certificate, by its SHA-256 fingerprint.\n"
                                             "tls_fingerprint {sha256}\n")
                            : QStringLiteral("tls off\n");
    // The TLS lines must stay between the account line and "account default", since mpop applies
    // settings to the account named above them. The last line makes that account the default, so
    // plain "mpop" uses it.
    return Filled(QStringLiteral(
        "# ~/.mpoprc (then: chmod 600 ~/.mpoprc)\n"
        "# Run: mpop. It asks for the bridge password.\n"
        "# The Maildir must exist:\n"
        "# mkdir -p ~/Maildir/cur ~/Maildir/new ~/Maildir/tmp\n"
        "account mailferry\n"
        "host {server}\n"
        "port {port}\n"
        "user {user}\n") + tls + QStringLiteral(
        "auth user\n"
        "delivery maildir ~/Maildir\n"
        "keep on\n"
        "\n"
        "account default : mailferry\n"), setup);
}

QString MbsyncConfig(const ClientSetup& setup)
{
    // The result is then a translated note and not a configuration, so a caller offering it for
    // copying has to tell the two apart. Past this point {imap-port} has a value.
    if (!setup.imapPort)
        return ClientSetupText::tr("mbsync fetches over IMAP: tick \"Also serve IMAP\" in the "
                                   "window, then open this again.");
    // These lines go inside the IMAPAccount section, which mbsync ends at the first blank line, so
    // neither variant may contain one.
    const QString tls = setup.tls.Offered
                            ? QStringLiteral("SSLType STARTTLS\n"
                                             "# mbsync checks the certificate by name, so Host\n"
                                             "# is localhost rather than its address.\n"
                                             "# The bridge's certificate; on another computer\n"
                                             "# save it there and give its path.\n"
                                             "CertificateFile {quoted-certificate}\n")
                            : QStringLiteral("SSLType None\n");
    // The server passed last agrees with the TLS lines: localhost where the certificate's name is
    // checked, the numeric address otherwise. Sync Pull and Create Near limit changes to the local
    // side: messages and missing folders are brought here, and nothing is sent to the bridge.
    return Filled(QStringLiteral(
        "# ~/.mbsyncrc (then: chmod 600 ~/.mbsyncrc)\n"
        "# Run: mbsync -a. It asks for the bridge password.\n"
        "# The folders must exist: mkdir -p ~/Mail/mailferry\n"
        "IMAPAccount mailferry\n"
        "Host {server}\n"
        "Port {imap-port}\n"
        "User {user}\n") + tls + QStringLiteral(
        "AuthMechs LOGIN PLAIN\n"
        "\n"
        "IMAPStore mailferry-remote\n"
        "Account mailferry\n"
        "\n"
        "MaildirStore mailferry-local\n"
        "Path ~/Mail/mailferry/\n"
        "Inbox ~/Mail/mailferry/INBOX\n"
        "SubFolders Verbatim\n"
        "\n"
        "Channel mailferry\n"
        "Far :mailferry-remote:\n"
        "Near :mailferry-local:\n"
        "Patterns *\n"
        "Create Near\n"
        "Sync Pull\n"), setup, setup.tls.Offered ? QStringLiteral("localhost") : kLocalServer);
}

}  // namespace app

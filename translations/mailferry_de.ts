<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>OpenSSL&apos;s libcrypto (%1)</source>
        <translation>libcrypto von OpenSSL (%1)</translation>
    </message>
    <message>
        <source>GMime 3, for Outlook messages</source>
        <translation>GMime 3, für Outlook-Nachrichten</translation>
    </message>
    <message>
        <source>&lt;h3&gt;%1&lt;/h3&gt;&lt;p&gt;Serves stored mail (mail files, Outlook messages, mbox files, Maildir folders) to mail clients through a local POP3 server, and IMAP beside it. The files are never changed.&lt;/p&gt;&lt;p&gt;Licence: proprietary; all rights reserved by Vantrel.&lt;/p&gt;&lt;p&gt;Built with:&lt;br&gt;%2&lt;/p&gt;</source>
        <translation>&lt;h3&gt;%1&lt;/h3&gt;&lt;p&gt;Gibt gespeicherte E-Mails (Mail-Dateien, Outlook-Nachrichten, mbox-Dateien, Maildir-Ordner) über einen lokalen POP3-Server, und daneben IMAP, an Mail-Programme weiter. Die Dateien werden nie verändert.&lt;/p&gt;&lt;p&gt;Lizenz: proprietär; alle Rechte bei Vantrel.&lt;/p&gt;&lt;p&gt;Erstellt mit:&lt;br&gt;%2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Vantrel Mailferry</source>
        <translation>Über Vantrel Mailferry</translation>
    </message>
</context>
<context>
    <name>ClientSetupText</name>
    <message>
        <source>None (no encryption)</source>
        <translation>Keine (keine Verschlüsselung)</translation>
    </message>
    <message>
        <source>Normal password</source>
        <translation>Passwort, normal</translation>
    </message>
    <message>
        <source>none while &quot;Only this computer&quot; is ticked</source>
        <translation>keiner, solange „Nur dieser Computer“ angekreuzt ist</translation>
    </message>
    <message>
        <source>this computer&apos;s address (not known)</source>
        <translation>die Adresse dieses Computers (nicht bekannt)</translation>
    </message>
    <message>
        <source>To keep the folders, choose IMAP in place of POP3: server %1, port %2, the other values as for POP3.</source>
        <translation>Um die Ordner zu behalten, wählen Sie IMAP statt POP3: Server %1, Port %2, die übrigen Werte wie für POP3.</translation>
    </message>
    <message>
        <source>1. Open Account Settings, then Account Actions &gt; Add Mail Account.
2. Enter your name, any e-mail address and the bridge password, then choose Configure manually.
3. Incoming server: POP3, hostname {server}, port {port}, connection security None, authentication Normal password, username {user}.
4. Outgoing server: any values; the bridge only hands out mail.
5. Press Done. Thunderbird warns that the connection is not encrypted: tick &quot;I understand the risks&quot; and confirm. The bridge runs on this computer, so the password does not leave it.
6. Press Get Messages while the bridge is started.
</source>
        <translation>1. Öffnen Sie die Konten-Einstellungen, dann Konten-Aktionen &gt; E-Mail-Konto hinzufügen.
2. Geben Sie Ihren Namen, eine beliebige E-Mail-Adresse und das Passwort der Brücke ein und wählen Sie dann Manuell einrichten.
3. Posteingangs-Server: POP3, Server {server}, Port {port}, Verbindungssicherheit Keine, Authentifizierungsmethode Passwort, normal, Benutzername {user}.
4. Postausgangs-Server: beliebige Werte; die Brücke gibt nur E-Mails heraus.
5. Klicken Sie auf Fertig. Thunderbird warnt, dass die Verbindung nicht verschlüsselt ist: Kreuzen Sie „Ich kenne die Risiken“ an und bestätigen Sie. Die Brücke läuft auf diesem Computer, das Passwort verlässt ihn also nicht.
6. Klicken Sie auf Abrufen, während die Brücke gestartet ist.
</translation>
    </message>
    <message>
        <source>1. Choose Edit &gt; Accounts, then Add &gt; Mail Account.
2. Identity: your name and any e-mail address; untick looking up the mail server details.
3. Receiving Email: server type POP, server {server}, port {port}, username {user}, encryption method No encryption, authentication Password.
4. Sending Email: any values; the bridge only hands out mail. Then Next and Apply.
5. Press Send / Receive while the bridge is started; Evolution asks for the bridge password.
</source>
        <translation>1. Wählen Sie Bearbeiten &gt; Konten, dann Hinzufügen &gt; E-Mail-Konto.
2. Identität: Ihr Name und eine beliebige E-Mail-Adresse; entfernen Sie das Häkchen beim Nachschlagen der Mail-Server-Details.
3. E-Mail empfangen: Server-Typ POP, Server {server}, Port {port}, Benutzername {user}, Verschlüsselungsmethode Keine Verschlüsselung, Legitimationstyp Passwort.
4. E-Mail versenden: beliebige Werte; die Brücke gibt nur E-Mails heraus. Dann Weiter und Anwenden.
5. Klicken Sie auf Senden/Empfangen, während die Brücke gestartet ist; Evolution fragt nach dem Passwort der Brücke.
</translation>
    </message>
    <message>
        <source>Outlook runs on another computer, which reaches the bridge at this computer&apos;s network address.
</source>
        <translation>Outlook läuft auf einem anderen Computer, der die Brücke unter der Netzwerkadresse dieses Computers erreicht.
</translation>
    </message>
    <message>
        <source>First untick &quot;Only this computer&quot; in the window, then start the bridge again.
</source>
        <translation>Entfernen Sie zuerst im Fenster das Häkchen bei „Nur dieser Computer“ und starten Sie die Brücke dann neu.
</translation>
    </message>
    <message>
        <source>this computer&apos;s address</source>
        <translation>die Adresse dieses Computers</translation>
    </message>
    <message>
        <source>1. Choose File &gt; Add Account, enter any e-mail address, open Advanced options, tick &quot;Let me set up my account manually&quot; and press Connect.
2. Choose POP.
3. Incoming mail: server {server}, port {port}; untick &quot;This server requires an encrypted connection (SSL/TLS)&quot; and &quot;Require logon using Secure Password Authentication (SPA)&quot;.
4. Outgoing mail: any values; the bridge only hands out mail.
5. When asked, give the user name {user} and the bridge password.
</source>
        <translation>1. Wählen Sie Datei &gt; Konto hinzufügen, geben Sie eine beliebige E-Mail-Adresse ein, öffnen Sie Erweiterte Optionen, kreuzen Sie „Ich möchte mein Konto manuell einrichten“ an und klicken Sie auf Verbinden.
2. Wählen Sie POP.
3. Posteingang: Server {server}, Port {port}; entfernen Sie die Häkchen bei „Dieser Server erfordert eine verschlüsselte Verbindung (SSL/TLS)“ und „Anmeldung mithilfe der gesicherten Kennwortauthentifizierung (SPA) erforderlich“.
4. Postausgang: beliebige Werte; die Brücke gibt nur E-Mails heraus.
5. Geben Sie auf Nachfrage den Benutzernamen {user} und das Passwort der Brücke an.
</translation>
    </message>
    <message>
        <source>STARTTLS (or SSL/TLS on port %1)</source>
        <translation>STARTTLS (oder SSL/TLS auf Port %1)</translation>
    </message>
    <message>
        <source>STARTTLS</source>
        <translation>STARTTLS</translation>
    </message>
    <message>
        <source>This computer only, at %1</source>
        <translation>Nur dieser Computer, unter %1</translation>
    </message>
    <message>
        <source>This computer and other computers, at %1 and %2</source>
        <translation>Dieser und andere Computer, unter %1 und %2</translation>
    </message>
    <message>
        <source>POP3 port %1</source>
        <translation>POP3-Port %1</translation>
    </message>
    <message>
        <source>IMAP port %1</source>
        <translation>IMAP-Port %1</translation>
    </message>
    <message>
        <source>POP3 over TLS port %1</source>
        <translation>POP3-über-TLS-Port %1</translation>
    </message>
    <message>
        <source>IMAP over TLS port %1</source>
        <translation>IMAP-über-TLS-Port %1</translation>
    </message>
    <message>
        <source>No TLS.</source>
        <translation>Kein TLS.</translation>
    </message>
    <message>
        <source>TLS required of every client.</source>
        <translation>TLS ist für jedes Programm Pflicht.</translation>
    </message>
    <message>
        <source>TLS required of other computers; clients on this computer may log in without it.</source>
        <translation>TLS ist für andere Computer Pflicht; Programme auf diesem Computer dürfen sich ohne TLS anmelden.</translation>
    </message>
    <message>
        <source>TLS offered, not required: other computers may log in unencrypted.</source>
        <translation>TLS angeboten, nicht Pflicht: andere Computer dürfen sich unverschlüsselt anmelden.</translation>
    </message>
    <message>
        <source>TLS offered, not required.</source>
        <translation>TLS angeboten, nicht Pflicht.</translation>
    </message>
    <message>
        <source>%1: %2. %3</source>
        <translation>%1: %2. %3</translation>
    </message>
    <message>
        <source>1. Open Account Settings, then Account Actions &gt; Add Mail Account.
2. Enter your name, any e-mail address and the bridge password, then choose Configure manually.
3. Incoming server: POP3, hostname {server}, port {port}, connection security STARTTLS, authentication Normal password, username {user}.
4. Outgoing server: any values; the bridge only hands out mail.
5. Press Done while the bridge is started. Thunderbird says that it does not trust the bridge&apos;s certificate: choose View Certificate, check that its SHA-256 fingerprint is {sha256}, then keep &quot;Permanently store this exception&quot; ticked and press Confirm Security Exception.
6. Press Get Messages while the bridge is started.
</source>
        <translation>1. Öffnen Sie die Konten-Einstellungen, dann Konten-Aktionen &gt; E-Mail-Konto hinzufügen.
2. Geben Sie Ihren Namen, eine beliebige E-Mail-Adresse und das Passwort der Brücke ein und wählen Sie dann Manuell einrichten.
3. Posteingangs-Server: POP3, Server {server}, Port {port}, Verbindungssicherheit STARTTLS, Authentifizierungsmethode Passwort, normal, Benutzername {user}.
4. Postausgangs-Server: beliebige Werte; die Brücke gibt nur E-Mails heraus.
5. Klicken Sie auf Fertig, während die Brücke gestartet ist. Thunderbird meldet, dass es dem Zertifikat der Brücke nicht vertraut: Wählen Sie Zertifikat ansehen, prüfen Sie, dass sein SHA-256-Fingerabdruck {sha256} ist, lassen Sie „Diese Ausnahme dauerhaft speichern“ angekreuzt und klicken Sie auf Sicherheits-Ausnahmeregel bestätigen.
6. Klicken Sie auf Abrufen, während die Brücke gestartet ist.
</translation>
    </message>
    <message>
        <source>1. Choose Edit &gt; Accounts, then Add &gt; Mail Account.
2. Identity: your name and any e-mail address; untick looking up the mail server details.
3. Receiving Email: server type POP, server {server}, port {port}, username {user}, encryption method STARTTLS after connecting, authentication Password.
4. Sending Email: any values; the bridge only hands out mail. Then Next and Apply.
5. Press Send / Receive while the bridge is started; Evolution asks for the bridge password.
6. Evolution says that it cannot trust the bridge&apos;s certificate: view it, check that its SHA-256 fingerprint is {sha256}, then choose Accept Permanently.
</source>
        <translation>1. Wählen Sie Bearbeiten &gt; Konten, dann Hinzufügen &gt; E-Mail-Konto.
2. Identität: Ihr Name und eine beliebige E-Mail-Adresse; entfernen Sie das Häkchen beim Nachschlagen der Mail-Server-Details.
3. E-Mail empfangen: Server-Typ POP, Server {server}, Port {port}, Benutzername {user}, Verschlüsselungsmethode STARTTLS nach dem Verbinden, Legitimationstyp Passwort.
4. E-Mail versenden: beliebige Werte; die Brücke gibt nur E-Mails heraus. Dann Weiter und Anwenden.
5. Klicken Sie auf Senden/Empfangen, während die Brücke gestartet ist; Evolution fragt nach dem Passwort der Brücke.
6. Evolution meldet, dass es dem Zertifikat der Brücke nicht vertrauen kann: Sehen Sie es an, prüfen Sie, dass sein SHA-256-Fingerabdruck {sha256} ist, und wählen Sie Dauerhaft akzeptieren.
</translation>
    </message>
    <message>
        <source>3. Incoming mail: server {server}; tick &quot;This server requires an encrypted connection (SSL/TLS)&quot;, then enter port {pop3s-port}; untick &quot;Require logon using Secure Password Authentication (SPA)&quot;.
</source>
        <translation>3. Posteingang: Server {server}; kreuzen Sie „Dieser Server erfordert eine verschlüsselte Verbindung (SSL/TLS)“ an und geben Sie dann Port {pop3s-port} ein; entfernen Sie das Häkchen bei „Anmeldung mithilfe der gesicherten Kennwortauthentifizierung (SPA) erforderlich“.
</translation>
    </message>
    <message>
        <source>3. Incoming mail: server {server}, port {port}, encrypted connection STARTTLS; untick &quot;Require logon using Secure Password Authentication (SPA)&quot;.
</source>
        <translation>3. Posteingang: Server {server}, Port {port}, verschlüsselte Verbindung STARTTLS; entfernen Sie das Häkchen bei „Anmeldung mithilfe der gesicherten Kennwortauthentifizierung (SPA) erforderlich“.
</translation>
    </message>
    <message>
        <source>1. Choose File &gt; Add Account, enter any e-mail address, open Advanced options, tick &quot;Let me set up my account manually&quot; and press Connect.
2. Choose POP.
</source>
        <translation>1. Wählen Sie Datei &gt; Konto hinzufügen, geben Sie eine beliebige E-Mail-Adresse ein, öffnen Sie Erweiterte Optionen, kreuzen Sie „Ich möchte mein Konto manuell einrichten“ an und klicken Sie auf Verbinden.
2. Wählen Sie POP.
</translation>
    </message>
    <message>
        <source>4. Outgoing mail: any values; the bridge only hands out mail.
5. When asked, give the user name {user} and the bridge password.
6. Outlook warns that the bridge&apos;s certificate cannot be verified. Save it with &quot;Save certificate…&quot; in the window&apos;s TLS settings, copy the file to the Outlook computer, open it there and choose Install Certificate, Current User, &quot;Trusted Root Certification Authorities&quot;; then Outlook connects without the warning.
</source>
        <translation>4. Postausgang: beliebige Werte; die Brücke gibt nur E-Mails heraus.
5. Geben Sie auf Nachfrage den Benutzernamen {user} und das Passwort der Brücke an.
6. Outlook warnt, dass das Zertifikat der Brücke nicht überprüft werden kann. Speichern Sie es mit „Zertifikat speichern…“ in den TLS-Einstellungen des Fensters, kopieren Sie die Datei auf den Outlook-Computer, öffnen Sie sie dort und wählen Sie Zertifikat installieren, Aktueller Benutzer, „Vertrauenswürdige Stammzertifizierungsstellen“; danach verbindet sich Outlook ohne die Warnung.
</translation>
    </message>
    <message>
        <source>mbsync fetches over IMAP: tick &quot;Also serve IMAP&quot; in the window, then open this again.</source>
        <translation>mbsync ruft über IMAP ab: Kreuzen Sie im Fenster „Auch IMAP anbieten“ an und öffnen Sie dies dann erneut.</translation>
    </message>
</context>
<context>
    <name>FolderInput</name>
    <message>
        <source>Folder of the mail files</source>
        <translation>Ordner der Mail-Dateien</translation>
    </message>
    <message>
        <source>This is a file, not a folder.</source>
        <translation>Das ist eine Datei, kein Ordner.</translation>
    </message>
    <message>
        <source>This folder does not exist.</source>
        <translation>Diesen Ordner gibt es nicht.</translation>
    </message>
</context>
<context>
    <name>SaveLogDialog</name>
    <message>
        <source>Save log</source>
        <translation>Protokoll speichern</translation>
    </message>
    <message>
        <source>Log files (*.log);;All files (*)</source>
        <translation>Protokolldateien (*.log);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>There are no messages to serve: search a folder that holds mail first.</source>
        <translation>Es gibt keine Nachrichten zum Anbieten: Durchsuchen Sie zuerst einen Ordner mit E-Mails.</translation>
    </message>
    <message>
        <source>The bridge did not start: type a user name and a password first.</source>
        <translation>Die Brücke wurde nicht gestartet: Geben Sie zuerst einen Benutzernamen und ein Passwort ein.</translation>
    </message>
    <message>
        <source>The bridge did not start: use ASCII letters, digits and signs only, without spaces, in the user name and the password.</source>
        <translation>Die Brücke wurde nicht gestartet: Verwenden Sie im Benutzernamen und im Passwort nur ASCII-Buchstaben, Ziffern und Zeichen, ohne Leerzeichen.</translation>
    </message>
    <message>
        <source>The bridge did not start: %1</source>
        <translation>Die Brücke wurde nicht gestartet: %1</translation>
    </message>
    <message>
        <source>POP3 port %1 and IMAP port %2</source>
        <translation>POP3-Port %1 und IMAP-Port %2</translation>
    </message>
    <message>
        <source>port %1</source>
        <translation>Port %1</translation>
    </message>
    <message numerus="yes">
        <source>%1 message</source>
        <translation>
            <numerusform>%1 Nachricht</numerusform>
            <numerusform>%1 Nachrichten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 messages</source>
        <translation>
            <numerusform>%1 Nachricht</numerusform>
            <numerusform>%1 Nachrichten</numerusform>
        </translation>
    </message>
    <message>
        <source>Serving %1 at %2. &lt;a href=&quot;setup&quot;&gt;Set up your mail client…&lt;/a&gt;</source>
        <translation>Die Brücke bietet %1 an %2 an. &lt;a href=&quot;setup&quot;&gt;Mail-Programm einrichten…&lt;/a&gt;</translation>
    </message>
    <message numerus="yes">
        <source>Sent %1 of %2 messages</source>
        <translation>
            <numerusform>%1 von %2 Nachricht gesendet</numerusform>
            <numerusform>%1 von %2 Nachrichten gesendet</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1; %2 failed (see log)</source>
        <translation>
            <numerusform>%1; %2 fehlgeschlagen (siehe Protokoll)</numerusform>
            <numerusform>%1; %2 fehlgeschlagen (siehe Protokoll)</numerusform>
        </translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Stop Now</source>
        <translation>Sofort stoppen</translation>
    </message>
    <message>
        <source>Stop Bridge</source>
        <translation>Brücke stoppen</translation>
    </message>
    <message>
        <source>  Stopping…</source>
        <translation>  Wird gestoppt…</translation>
    </message>
    <message>
        <source>  Progress</source>
        <translation>  Fortschritt</translation>
    </message>
    <message>
        <source>Items: %1</source>
        <translation>Einträge: %1</translation>
    </message>
    <message>
        <source>mbox files</source>
        <translation>mbox-Dateien</translation>
    </message>
    <message>
        <source>Maildir folders</source>
        <translation>Maildir-Ordner</translation>
    </message>
    <message>
        <source>Outlook data files (*.PST, *.OST)</source>
        <translation>Outlook-Datendateien (*.PST, *.OST)</translation>
    </message>
    <message>
        <source>All mail files</source>
        <translation>Alle Mail-Dateien</translation>
    </message>
    <message>
        <source>Folder of the mail files</source>
        <translation>Ordner der Mail-Dateien</translation>
    </message>
    <message>
        <source>The folder whose mail files are searched and served; type it, choose it with Browse… or drop it on the window</source>
        <translation>Der Ordner, dessen Mail-Dateien gesucht und angeboten werden; tippen Sie ihn ein, wählen Sie ihn mit Durchsuchen… oder ziehen Sie ihn auf das Fenster</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Durchsuchen…</translation>
    </message>
    <message>
        <source>Start Bridge</source>
        <translation>Brücke starten</translation>
    </message>
    <message>
        <source>Chooses the folder of the mail files</source>
        <translation>Wählt den Ordner der Mail-Dateien</translation>
    </message>
    <message>
        <source>Lists and checks the mail files of the folder; aborts a search under way</source>
        <translation>Listet und prüft die Mail-Dateien des Ordners; bricht eine laufende Suche ab</translation>
    </message>
    <message>
        <source>Serves the listed messages to mail clients</source>
        <translation>Bietet die gelisteten Nachrichten Mail-Programmen an</translation>
    </message>
    <message>
        <source>Stops serving</source>
        <translation>Beendet das Anbieten</translation>
    </message>
    <message>
        <source> Options </source>
        <translation> Optionen </translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>What is searched and how the bridge serves it</source>
        <translation>Was gesucht wird und wie die Brücke es anbietet</translation>
    </message>
    <message>
        <source>File type:</source>
        <translation>Dateityp:</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Dateityp</translation>
    </message>
    <message>
        <source>The kind of mail files the search lists</source>
        <translation>Die Art der Mail-Dateien, die die Suche auflistet</translation>
    </message>
    <message>
        <source>Search in subdirs</source>
        <translation>In Unterordnern suchen</translation>
    </message>
    <message>
        <source>The search also lists the folders inside the folder</source>
        <translation>Die Suche listet auch die Ordner im Ordner auf</translation>
    </message>
    <message>
        <source>Stop on disconnect</source>
        <translation>Bei Trennung stoppen</translation>
    </message>
    <message>
        <source>The bridge stops a second after a client that downloaded disconnects</source>
        <translation>Die Brücke stoppt eine Sekunde, nachdem sich ein Programm, das heruntergeladen hat, getrennt hat</translation>
    </message>
    <message>
        <source>Mail Server:</source>
        <translation>Mail-Server:</translation>
    </message>
    <message>
        <source>Mail server name</source>
        <translation>Name des Mail-Servers</translation>
    </message>
    <message>
        <source>The server name a mail client on this computer enters</source>
        <translation>Der Servername, den ein Mail-Programm auf diesem Computer eingibt</translation>
    </message>
    <message>
        <source>Mail server address</source>
        <translation>Adresse des Mail-Servers</translation>
    </message>
    <message>
        <source>The server address a mail client on this computer enters</source>
        <translation>Die Serveradresse, die ein Mail-Programm auf diesem Computer eingibt</translation>
    </message>
    <message>
        <source>Network address</source>
        <translation>Netzwerkadresse</translation>
    </message>
    <message>
        <source>This computer&apos;s address, which a mail client on another computer enters</source>
        <translation>Die Adresse dieses Computers, die ein Mail-Programm auf einem anderen Computer eingibt</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>The user name of the bridge account</source>
        <translation>Der Benutzername des Kontos der Brücke</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>The password of the bridge account, which the mail client gives</source>
        <translation>Das Passwort des Kontos der Brücke, das das Mail-Programm angibt</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Zeigen</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Passwort zeigen</translation>
    </message>
    <message>
        <source>Shows the password as typed</source>
        <translation>Zeigt das Passwort so, wie es getippt wurde</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>POP3 port</source>
        <translation>POP3-Port</translation>
    </message>
    <message>
        <source>The port the bridge serves POP3 at</source>
        <translation>Der Port, an dem die Brücke POP3 anbietet</translation>
    </message>
    <message>
        <source>Only this computer</source>
        <translation>Nur dieser Computer</translation>
    </message>
    <message>
        <source>Only mail clients on this computer can connect</source>
        <translation>Nur Mail-Programme auf diesem Computer können sich verbinden</translation>
    </message>
    <message>
        <source>Other computers on the network can connect.</source>
        <translation>Andere Computer im Netzwerk können sich verbinden.</translation>
    </message>
    <message>
        <source>Network warning</source>
        <translation>Netzwerkwarnung</translation>
    </message>
    <message>
        <source>Shown while other computers can connect</source>
        <translation>Erscheint, solange sich andere Computer verbinden können</translation>
    </message>
    <message>
        <source>Also serve IMAP
(keeps folders)</source>
        <translation>Auch IMAP anbieten
(behält Ordner)</translation>
    </message>
    <message>
        <source>Also serve IMAP</source>
        <translation>Auch IMAP anbieten</translation>
    </message>
    <message>
        <source>Serves the messages over IMAP as well, each folder a mailbox</source>
        <translation>Bietet die Nachrichten auch über IMAP an, jeden Ordner als Postfach</translation>
    </message>
    <message>
        <source>IMAP port:</source>
        <translation>IMAP-Port:</translation>
    </message>
    <message>
        <source>IMAP port</source>
        <translation>IMAP-Port</translation>
    </message>
    <message>
        <source>The port the bridge serves IMAP at</source>
        <translation>Der Port, an dem die Brücke IMAP anbietet</translation>
    </message>
    <message>
        <source> Source files </source>
        <translation> Quelldateien </translation>
    </message>
    <message>
        <source>Source files</source>
        <translation>Quelldateien</translation>
    </message>
    <message>
        <source>The messages the search found</source>
        <translation>Die Nachrichten, die die Suche gefunden hat</translation>
    </message>
    <message>
        <source>Folder problem</source>
        <translation>Problem mit dem Ordner</translation>
    </message>
    <message>
        <source>Why the typed folder cannot be searched</source>
        <translation>Warum der eingegebene Ordner nicht durchsucht werden kann</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Nachrichten</translation>
    </message>
    <message>
        <source>The messages to serve; select one to see its subject, sender, date and size, double-click it to read it</source>
        <translation>Die anzubietenden Nachrichten; wählen Sie eine aus, um Betreff, Absender, Datum und Größe zu sehen, doppelklicken Sie, um sie zu lesen</translation>
    </message>
    <message>
        <source>Selected message</source>
        <translation>Ausgewählte Nachricht</translation>
    </message>
    <message>
        <source>The subject, sender, date and size of the selected message</source>
        <translation>Betreff, Absender, Datum und Größe der ausgewählten Nachricht</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>What the search found and what the bridge did</source>
        <translation>Was die Suche gefunden und was die Brücke getan hat</translation>
    </message>
    <message>
        <source>Process log:</source>
        <translation>Protokoll:</translation>
    </message>
    <message>
        <source>Process log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>What the bridge did, line by line, read-only</source>
        <translation>Was die Brücke getan hat, Zeile für Zeile, nur lesbar</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>The number of messages and the progress of a download</source>
        <translation>Die Zahl der Nachrichten und der Fortschritt eines Herunterladens</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>How many of the messages the client has downloaded</source>
        <translation>Wie viele der Nachrichten das Programm heruntergeladen hat</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Save &amp;log…</source>
        <translation>&amp;Protokoll speichern…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Set up your mail client…</source>
        <translation>Mail-Programm &amp;einrichten…</translation>
    </message>
    <message>
        <source>&amp;About Vantrel Mailferry</source>
        <translation>Ü&amp;ber Vantrel Mailferry</translation>
    </message>
    <message>
        <source>Checking %1 of %2</source>
        <translation>Prüfe %1 von %2</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Suche läuft...</translation>
    </message>
    <message numerus="yes">
        <source>%1 bytes</source>
        <translation>
            <numerusform>%1 Byte</numerusform>
            <numerusform>%1 Byte</numerusform>
        </translation>
    </message>
    <message>
        <source>KB</source>
        <translation>kB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>TB</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>a size: value, unit</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1 — from %2, %3, %4</source>
        <translation>%1 — von %2, %3, %4</translation>
    </message>
    <message>
        <source>(no subject)</source>
        <translation>(kein Betreff)</translation>
    </message>
    <message>
        <source>(no sender)</source>
        <translation>(kein Absender)</translation>
    </message>
    <message>
        <source>(no date)</source>
        <translation>(kein Datum)</translation>
    </message>
    <message>
        <source>size not known yet</source>
        <translation>Größe noch unbekannt</translation>
    </message>
    <message>
        <source>This message cannot be read: %1</source>
        <translation>Diese Nachricht kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;problems&quot;&gt;Show…&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;problems&quot;&gt;Zeigen…&lt;/a&gt;</translation>
    </message>
    <message numerus="yes">
        <source>%1 message ready (%2).</source>
        <translation>
            <numerusform>%1 Nachricht bereit (%2).</numerusform>
            <numerusform>%1 Nachrichten bereit (%2).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 messages ready (%2).</source>
        <translation>
            <numerusform>%1 Nachricht bereit (%2).</numerusform>
            <numerusform>%1 Nachrichten bereit (%2).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 file cannot be read and was left out.</source>
        <translation>
            <numerusform>%1 Datei kann nicht gelesen werden und wurde ausgelassen.</numerusform>
            <numerusform>%1 Dateien können nicht gelesen werden und wurden ausgelassen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 files cannot be read and were left out.</source>
        <translation>
            <numerusform>%1 Datei kann nicht gelesen werden und wurde ausgelassen.</numerusform>
            <numerusform>%1 Dateien können nicht gelesen werden und wurden ausgelassen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 is empty and was left out.</source>
        <translation>
            <numerusform>%1 ist leer und wurde ausgelassen.</numerusform>
            <numerusform>%1 sind leer und wurden ausgelassen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 are empty and were left out.</source>
        <translation>
            <numerusform>%1 ist leer und wurde ausgelassen.</numerusform>
            <numerusform>%1 sind leer und wurden ausgelassen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 file was not mail and is served as an attachment.</source>
        <translation>
            <numerusform>%1 Datei war keine E-Mail und wird als Anhang angeboten.</numerusform>
            <numerusform>%1 Dateien waren keine E-Mails und werden als Anhänge angeboten.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 files were not mail and are served as attachments.</source>
        <translation>
            <numerusform>%1 Datei war keine E-Mail und wird als Anhang angeboten.</numerusform>
            <numerusform>%1 Dateien waren keine E-Mails und werden als Anhänge angeboten.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 has a problem.</source>
        <translation>
            <numerusform>%1 hat ein Problem.</numerusform>
            <numerusform>%1 haben ein Problem.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 have a problem.</source>
        <translation>
            <numerusform>%1 hat ein Problem.</numerusform>
            <numerusform>%1 haben ein Problem.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 — left out: %2</source>
        <translation>%1 — ausgelassen: %2</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>Files with problems</source>
        <translation>Dateien mit Problemen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Encrypt with TLS</source>
        <translation>Mit TLS verschlüsseln</translation>
    </message>
    <message>
        <source>Offers TLS to mail clients on this computer too; other computers always get it</source>
        <translation>Bietet TLS auch den E-Mail-Programmen auf diesem Computer an; andere Computer erhalten es immer</translation>
    </message>
    <message>
        <source>TLS…</source>
        <translation>TLS…</translation>
    </message>
    <message>
        <source>TLS settings</source>
        <translation>TLS-Einstellungen</translation>
    </message>
    <message>
        <source>Requiring TLS, the TLS ports, the certificate and its fingerprint</source>
        <translation>TLS als Pflicht, die TLS-Ports, das Zertifikat und sein Fingerabdruck</translation>
    </message>
</context>
<context>
    <name>app::ClientSetupDialog</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Set up your mail client</source>
        <translation>Mail-Programm einrichten</translation>
    </message>
    <message>
        <source>Set up the mail client with these values, then start the bridge and let the client fetch mail. Use the password typed in the window.</source>
        <translation>Richten Sie das Mail-Programm mit diesen Werten ein, starten Sie dann die Brücke und lassen Sie das Programm die E-Mails abrufen. Verwenden Sie das im Fenster eingegebene Passwort.</translation>
    </message>
    <message>
        <source>Values to enter</source>
        <translation>Einzugebende Werte</translation>
    </message>
    <message>
        <source>Server, on this computer:</source>
        <translation>Server, auf diesem Computer:</translation>
    </message>
    <message>
        <source>Server, on other computers:</source>
        <translation>Server, auf anderen Computern:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Connection security:</source>
        <translation>Verbindungssicherheit:</translation>
    </message>
    <message>
        <source>Authentication:</source>
        <translation>Authentifizierung:</translation>
    </message>
    <message>
        <source>IMAP port:</source>
        <translation>IMAP-Port:</translation>
    </message>
    <message>
        <source>Copies %1</source>
        <translation>Kopiert: %1</translation>
    </message>
    <message>
        <source>Configuration for %1</source>
        <translation>Konfiguration für %1</translation>
    </message>
    <message>
        <source>Steps for %1</source>
        <translation>Schritte für %1</translation>
    </message>
    <message>
        <source>or localhost</source>
        <translation>oder localhost</translation>
    </message>
    <message>
        <source>Certificate SHA-256 fingerprint:</source>
        <translation>SHA-256-Fingerabdruck des Zertifikats:</translation>
    </message>
    <message>
        <source>Certificate MD5 fingerprint:</source>
        <translation>MD5-Fingerabdruck des Zertifikats:</translation>
    </message>
</context>
<context>
    <name>app::MessagePreviewDialog</name>
    <message>
        <source>Message: %1</source>
        <translation>Nachricht: %1</translation>
    </message>
    <message>
        <source>Message text</source>
        <translation>Nachrichtentext</translation>
    </message>
    <message>
        <source>The message as it is served, read-only</source>
        <translation>Die Nachricht, wie sie angeboten wird, nur lesbar</translation>
    </message>
    <message>
        <source>Only the first MiB is shown.</source>
        <translation>Nur das erste MiB wird gezeigt.</translation>
    </message>
    <message>
        <source>The message cannot be read: %1</source>
        <translation>Die Nachricht kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>Subject: %1
From: %2
Date: %3</source>
        <translation>Betreff: %1
Von: %2
Datum: %3</translation>
    </message>
</context>
<context>
    <name>app::TlsDialog</name>
    <message>
        <source>none</source>
        <translation>keiner</translation>
    </message>
    <message>
        <source>Save certificate</source>
        <translation>Zertifikat speichern</translation>
    </message>
    <message>
        <source>PEM certificates (*.pem *.crt);;All files (*)</source>
        <translation>PEM-Zertifikate (*.pem *.crt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>PEM files (*.pem *.crt *.key);;All files (*)</source>
        <translation>PEM-Dateien (*.pem *.crt *.key);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>TLS settings</source>
        <translation>TLS-Einstellungen</translation>
    </message>
    <message>
        <source>Who may connect</source>
        <translation>Wer sich verbinden darf</translation>
    </message>
    <message>
        <source>Require TLS of every client, this computer&apos;s too</source>
        <translation>TLS von jedem Programm verlangen, auch auf diesem Computer</translation>
    </message>
    <message>
        <source>Allow other computers to log in without TLS (the password and the messages travel unencrypted)</source>
        <translation>Anderen Computern die Anmeldung ohne TLS erlauben (Passwort und Nachrichten gehen unverschlüsselt)</translation>
    </message>
    <message>
        <source>POP3 over TLS port</source>
        <translation>POP3-über-TLS-Port</translation>
    </message>
    <message>
        <source>IMAP over TLS port</source>
        <translation>IMAP-über-TLS-Port</translation>
    </message>
    <message>
        <source>POP3 over TLS port:</source>
        <translation>POP3-über-TLS-Port:</translation>
    </message>
    <message>
        <source>IMAP over TLS port (with IMAP):</source>
        <translation>IMAP-über-TLS-Port (mit IMAP):</translation>
    </message>
    <message>
        <source>Certificate</source>
        <translation>Zertifikat</translation>
    </message>
    <message>
        <source>Use my own certificate and key (PEM files)</source>
        <translation>Eigenes Zertifikat mit Schlüssel verwenden (PEM-Dateien)</translation>
    </message>
    <message>
        <source>Certificate file</source>
        <translation>Zertifikatsdatei</translation>
    </message>
    <message>
        <source>Key file</source>
        <translation>Schlüsseldatei</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Durchsuchen…</translation>
    </message>
    <message>
        <source>Certificate:</source>
        <translation>Zertifikat:</translation>
    </message>
    <message>
        <source>Key:</source>
        <translation>Schlüssel:</translation>
    </message>
    <message>
        <source>SHA-256 fingerprint</source>
        <translation>SHA-256-Fingerabdruck</translation>
    </message>
    <message>
        <source>MD5 fingerprint</source>
        <translation>MD5-Fingerabdruck</translation>
    </message>
    <message>
        <source>SHA-256 fingerprint:</source>
        <translation>SHA-256-Fingerabdruck:</translation>
    </message>
    <message>
        <source>MD5 fingerprint (fetchmail):</source>
        <translation>MD5-Fingerabdruck (fetchmail):</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copies %1</source>
        <translation>Kopiert %1</translation>
    </message>
    <message>
        <source>Save certificate…</source>
        <translation>Zertifikat speichern…</translation>
    </message>
    <message>
        <source>Saves the certificate as a PEM file, for mail clients that trust a certificate file</source>
        <translation>Speichert das Zertifikat als PEM-Datei, für E-Mail-Programme, die einer Zertifikatsdatei vertrauen</translation>
    </message>
    <message>
        <source>Choose the certificate</source>
        <translation>Zertifikat wählen</translation>
    </message>
    <message>
        <source>Choose the key</source>
        <translation>Schlüssel wählen</translation>
    </message>
    <message>
        <source>TLS is off: the certificate is made or read when it is turned on.</source>
        <translation>TLS ist aus: Das Zertifikat wird erstellt oder gelesen, sobald es eingeschaltet wird.</translation>
    </message>
    <message>
        <source>The certificate was not saved to %1: %2</source>
        <translation>Das Zertifikat wurde nicht in %1 gespeichert: %2</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AboutDialog</name>
    <message>
        <source>OpenSSL&apos;s libcrypto (%1)</source>
        <translation>libcrypto d&apos;OpenSSL (%1)</translation>
    </message>
    <message>
        <source>GMime 3, for Outlook messages</source>
        <translation>GMime 3, pour les messages Outlook</translation>
    </message>
    <message>
        <source>&lt;h3&gt;%1&lt;/h3&gt;&lt;p&gt;Serves stored mail (mail files, Outlook messages, mbox files, Maildir folders) to mail clients through a local POP3 server, and IMAP beside it. The files are never changed.&lt;/p&gt;&lt;p&gt;Licence: proprietary; all rights reserved by Vantrel.&lt;/p&gt;&lt;p&gt;Built with:&lt;br&gt;%2&lt;/p&gt;</source>
        <translation>&lt;h3&gt;%1&lt;/h3&gt;&lt;p&gt;Remet le courrier enregistré (fichiers de courrier, messages Outlook, fichiers mbox, dossiers Maildir) aux logiciels de messagerie par un serveur POP3 local, et IMAP à côté. Les fichiers ne sont jamais modifiés.&lt;/p&gt;&lt;p&gt;Licence : propriétaire ; tous droits réservés par Vantrel.&lt;/p&gt;&lt;p&gt;Construit avec :&lt;br&gt;%2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Vantrel Mailferry</source>
        <translation>À propos de Vantrel Mailferry</translation>
    </message>
</context>
<context>
    <name>ClientSetupText</name>
    <message>
        <source>None (no encryption)</source>
        <translation>Aucune (pas de chiffrement)</translation>
    </message>
    <message>
        <source>Normal password</source>
        <translation>Mot de passe normal</translation>
    </message>
    <message>
        <source>none while &quot;Only this computer&quot; is ticked</source>
        <translation>aucun tant que « Cet ordinateur seulement » est coché</translation>
    </message>
    <message>
        <source>this computer&apos;s address (not known)</source>
        <translation>l&apos;adresse de cet ordinateur (inconnue)</translation>
    </message>
    <message>
        <source>To keep the folders, choose IMAP in place of POP3: server %1, port %2, the other values as for POP3.</source>
        <translation>Pour garder les dossiers, choisissez IMAP au lieu de POP3 : serveur %1, port %2, les autres valeurs comme pour POP3.</translation>
    </message>
    <message>
        <source>1. Open Account Settings, then Account Actions &gt; Add Mail Account.
2. Enter your name, any e-mail address and the bridge password, then choose Configure manually.
3. Incoming server: POP3, hostname {server}, port {port}, connection security None, authentication Normal password, username {user}.
4. Outgoing server: any values; the bridge only hands out mail.
5. Press Done. Thunderbird warns that the connection is not encrypted: tick &quot;I understand the risks&quot; and confirm. The bridge runs on this computer, so the password does not leave it.
6. Press Get Messages while the bridge is started.
</source>
        <translation>1. Ouvrez Paramètres des comptes, puis Gestion des comptes &gt; Ajouter un compte de messagerie.
2. Saisissez votre nom, une adresse électronique quelconque et le mot de passe du pont, puis choisissez Configuration manuelle.
3. Serveur entrant : POP3, nom d&apos;hôte {server}, port {port}, sécurité de la connexion Aucune, authentification Mot de passe normal, identifiant {user}.
4. Serveur sortant : des valeurs quelconques ; le pont ne fait que remettre le courrier.
5. Cliquez sur Terminé. Thunderbird avertit que la connexion n&apos;est pas chiffrée : cochez « Je comprends les risques » et confirmez. Le pont fonctionne sur cet ordinateur, le mot de passe ne le quitte donc pas.
6. Cliquez sur Relever pendant que le pont est démarré.
</translation>
    </message>
    <message>
        <source>1. Choose Edit &gt; Accounts, then Add &gt; Mail Account.
2. Identity: your name and any e-mail address; untick looking up the mail server details.
3. Receiving Email: server type POP, server {server}, port {port}, username {user}, encryption method No encryption, authentication Password.
4. Sending Email: any values; the bridge only hands out mail. Then Next and Apply.
5. Press Send / Receive while the bridge is started; Evolution asks for the bridge password.
</source>
        <translation>1. Choisissez Édition &gt; Comptes, puis Ajouter &gt; Compte de courriel.
2. Identité : votre nom et une adresse électronique quelconque ; décochez la recherche des détails du serveur de courriel.
3. Réception du courriel : type de serveur POP, serveur {server}, port {port}, nom d&apos;utilisateur {user}, méthode de chiffrement Aucun chiffrement, authentification Mot de passe.
4. Envoi du courriel : des valeurs quelconques ; le pont ne fait que remettre le courrier. Puis Suivant et Appliquer.
5. Cliquez sur Envoyer / Recevoir pendant que le pont est démarré ; Evolution demande le mot de passe du pont.
</translation>
    </message>
    <message>
        <source>Outlook runs on another computer, which reaches the bridge at this computer&apos;s network address.
</source>
        <translation>Outlook fonctionne sur un autre ordinateur, qui joint le pont à l&apos;adresse réseau de cet ordinateur.
</translation>
    </message>
    <message>
        <source>First untick &quot;Only this computer&quot; in the window, then start the bridge again.
</source>
        <translation>Décochez d&apos;abord « Cet ordinateur seulement » dans la fenêtre, puis redémarrez le pont.
</translation>
    </message>
    <message>
        <source>this computer&apos;s address</source>
        <translation>l&apos;adresse de cet ordinateur</translation>
    </message>
    <message>
        <source>1. Choose File &gt; Add Account, enter any e-mail address, open Advanced options, tick &quot;Let me set up my account manually&quot; and press Connect.
2. Choose POP.
3. Incoming mail: server {server}, port {port}; untick &quot;This server requires an encrypted connection (SSL/TLS)&quot; and &quot;Require logon using Secure Password Authentication (SPA)&quot;.
4. Outgoing mail: any values; the bridge only hands out mail.
5. When asked, give the user name {user} and the bridge password.
</source>
        <translation>1. Choisissez Fichier &gt; Ajouter un compte, saisissez une adresse électronique quelconque, ouvrez Options avancées, cochez « Me laisser configurer mon compte manuellement » et cliquez sur Connexion.
2. Choisissez POP.
3. Courrier entrant : serveur {server}, port {port} ; décochez « Ce serveur nécessite une connexion chiffrée (SSL/TLS) » et « Exiger l&apos;authentification par mot de passe sécurisé (SPA) ».
4. Courrier sortant : des valeurs quelconques ; le pont ne fait que remettre le courrier.
5. Quand on vous le demande, donnez le nom d&apos;utilisateur {user} et le mot de passe du pont.
</translation>
    </message>
    <message>
        <source>STARTTLS (or SSL/TLS on port %1)</source>
        <translation>STARTTLS (ou SSL/TLS sur le port %1)</translation>
    </message>
    <message>
        <source>STARTTLS</source>
        <translation>STARTTLS</translation>
    </message>
    <message>
        <source>This computer only, at %1</source>
        <translation>Cet ordinateur seulement, à l&apos;adresse %1</translation>
    </message>
    <message>
        <source>This computer and other computers, at %1 and %2</source>
        <translation>Cet ordinateur et d&apos;autres, aux adresses %1 et %2</translation>
    </message>
    <message>
        <source>POP3 port %1</source>
        <translation>port POP3 %1</translation>
    </message>
    <message>
        <source>IMAP port %1</source>
        <translation>port IMAP %1</translation>
    </message>
    <message>
        <source>POP3 over TLS port %1</source>
        <translation>port POP3 sur TLS %1</translation>
    </message>
    <message>
        <source>IMAP over TLS port %1</source>
        <translation>port IMAP sur TLS %1</translation>
    </message>
    <message>
        <source>No TLS.</source>
        <translation>Pas de TLS.</translation>
    </message>
    <message>
        <source>TLS required of every client.</source>
        <translation>TLS exigé de chaque client.</translation>
    </message>
    <message>
        <source>TLS required of other computers; clients on this computer may log in without it.</source>
        <translation>TLS exigé des autres ordinateurs ; les clients de cet ordinateur peuvent se connecter sans.</translation>
    </message>
    <message>
        <source>TLS offered, not required: other computers may log in unencrypted.</source>
        <translation>TLS proposé, non exigé : d&apos;autres ordinateurs peuvent se connecter sans chiffrement.</translation>
    </message>
    <message>
        <source>TLS offered, not required.</source>
        <translation>TLS proposé, non exigé.</translation>
    </message>
    <message>
        <source>%1: %2. %3</source>
        <translation>%1 : %2. %3</translation>
    </message>
    <message>
        <source>1. Open Account Settings, then Account Actions &gt; Add Mail Account.
2. Enter your name, any e-mail address and the bridge password, then choose Configure manually.
3. Incoming server: POP3, hostname {server}, port {port}, connection security STARTTLS, authentication Normal password, username {user}.
4. Outgoing server: any values; the bridge only hands out mail.
5. Press Done while the bridge is started. Thunderbird says that it does not trust the bridge&apos;s certificate: choose View Certificate, check that its SHA-256 fingerprint is {sha256}, then keep &quot;Permanently store this exception&quot; ticked and press Confirm Security Exception.
6. Press Get Messages while the bridge is started.
</source>
        <translation>1. Ouvrez Paramètres des comptes, puis Gestion des comptes &gt; Ajouter un compte de messagerie.
2. Saisissez votre nom, une adresse électronique quelconque et le mot de passe du pont, puis choisissez Configuration manuelle.
3. Serveur entrant : POP3, nom d&apos;hôte {server}, port {port}, sécurité de la connexion STARTTLS, authentification Mot de passe normal, identifiant {user}.
4. Serveur sortant : des valeurs quelconques ; le pont ne fait que remettre le courrier.
5. Cliquez sur Terminé pendant que le pont est démarré. Thunderbird indique qu&apos;il ne fait pas confiance au certificat du pont : choisissez Voir le certificat, vérifiez que son empreinte SHA-256 est {sha256}, laissez « Conserver cette exception de façon permanente » coché et cliquez sur Confirmer l&apos;exception de sécurité.
6. Cliquez sur Relever pendant que le pont est démarré.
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
        <translation>1. Choisissez Édition &gt; Comptes, puis Ajouter &gt; Compte de courriel.
2. Identité : votre nom et une adresse électronique quelconque ; décochez la recherche des détails du serveur de courriel.
3. Réception du courriel : type de serveur POP, serveur {server}, port {port}, nom d&apos;utilisateur {user}, méthode de chiffrement STARTTLS après la connexion, authentification Mot de passe.
4. Envoi du courriel : des valeurs quelconques ; le pont ne fait que remettre le courrier. Puis Suivant et Appliquer.
5. Cliquez sur Envoyer / Recevoir pendant que le pont est démarré ; Evolution demande le mot de passe du pont.
6. Evolution indique qu&apos;il ne peut pas faire confiance au certificat du pont : affichez-le, vérifiez que son empreinte SHA-256 est {sha256}, puis choisissez Accepter définitivement.
</translation>
    </message>
    <message>
        <source>3. Incoming mail: server {server}; tick &quot;This server requires an encrypted connection (SSL/TLS)&quot;, then enter port {pop3s-port}; untick &quot;Require logon using Secure Password Authentication (SPA)&quot;.
</source>
        <translation>3. Courrier entrant : serveur {server} ; cochez « Ce serveur nécessite une connexion chiffrée (SSL/TLS) », puis saisissez le port {pop3s-port} ; décochez « Exiger l&apos;authentification par mot de passe sécurisé (SPA) ».
</translation>
    </message>
    <message>
        <source>3. Incoming mail: server {server}, port {port}, encrypted connection STARTTLS; untick &quot;Require logon using Secure Password Authentication (SPA)&quot;.
</source>
        <translation>3. Courrier entrant : serveur {server}, port {port}, connexion chiffrée STARTTLS ; décochez « Exiger l&apos;authentification par mot de passe sécurisé (SPA) ».
</translation>
    </message>
    <message>
        <source>1. Choose File &gt; Add Account, enter any e-mail address, open Advanced options, tick &quot;Let me set up my account manually&quot; and press Connect.
2. Choose POP.
</source>
        <translation>1. Choisissez Fichier &gt; Ajouter un compte, saisissez une adresse électronique quelconque, ouvrez Options avancées, cochez « Me laisser configurer mon compte manuellement » et cliquez sur Connexion.
2. Choisissez POP.
</translation>
    </message>
    <message>
        <source>4. Outgoing mail: any values; the bridge only hands out mail.
5. When asked, give the user name {user} and the bridge password.
6. Outlook warns that the bridge&apos;s certificate cannot be verified. Save it with &quot;Save certificate…&quot; in the window&apos;s TLS settings, copy the file to the Outlook computer, open it there and choose Install Certificate, Current User, &quot;Trusted Root Certification Authorities&quot;; then Outlook connects without the warning.
</source>
        <translation>4. Courrier sortant : des valeurs quelconques ; le pont ne fait que remettre le courrier.
5. Quand on vous le demande, donnez le nom d&apos;utilisateur {user} et le mot de passe du pont.
6. Outlook avertit que le certificat du pont ne peut pas être vérifié. Enregistrez-le avec « Enregistrer le certificat… » dans les paramètres TLS de la fenêtre, copiez le fichier sur l&apos;ordinateur d&apos;Outlook, ouvrez-le là et choisissez Installer le certificat, Utilisateur actuel, « Autorités de certification racines de confiance » ; Outlook se connecte alors sans l&apos;avertissement.
</translation>
    </message>
    <message>
        <source>mbsync fetches over IMAP: tick &quot;Also serve IMAP&quot; in the window, then open this again.</source>
        <translation>mbsync relève par IMAP : cochez « Servir aussi IMAP » dans la fenêtre, puis rouvrez ceci.</translation>
    </message>
</context>
<context>
    <name>FolderInput</name>
    <message>
        <source>Folder of the mail files</source>
        <translation>Dossier des fichiers de courrier</translation>
    </message>
    <message>
        <source>This is a file, not a folder.</source>
        <translation>C&apos;est un fichier, pas un dossier.</translation>
    </message>
    <message>
        <source>This folder does not exist.</source>
        <translation>Ce dossier n&apos;existe pas.</translation>
    </message>
</context>
<context>
    <name>SaveLogDialog</name>
    <message>
        <source>Save log</source>
        <translation>Enregistrer le journal</translation>
    </message>
    <message>
        <source>Log files (*.log);;All files (*)</source>
        <translation>Fichiers journaux (*.log);;Tous les fichiers (*)</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>There are no messages to serve: search a folder that holds mail first.</source>
        <translation>Il n&apos;y a aucun message à servir : cherchez d&apos;abord dans un dossier qui contient du courrier.</translation>
    </message>
    <message>
        <source>The bridge did not start: type a user name and a password first.</source>
        <translation>Le pont n&apos;a pas démarré : saisissez d&apos;abord un nom d&apos;utilisateur et un mot de passe.</translation>
    </message>
    <message>
        <source>The bridge did not start: use ASCII letters, digits and signs only, without spaces, in the user name and the password.</source>
        <translation>Le pont n&apos;a pas démarré : n&apos;utilisez que des lettres, chiffres et signes ASCII, sans espaces, dans le nom d&apos;utilisateur et le mot de passe.</translation>
    </message>
    <message>
        <source>The bridge did not start: %1</source>
        <translation>Le pont n&apos;a pas démarré : %1</translation>
    </message>
    <message>
        <source>POP3 port %1 and IMAP port %2</source>
        <translation>le port POP3 %1 et le port IMAP %2</translation>
    </message>
    <message>
        <source>port %1</source>
        <translation>le port %1</translation>
    </message>
    <message numerus="yes">
        <source>%1 message</source>
        <translation>
            <numerusform>%1 message</numerusform>
            <numerusform>%1 messages</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 messages</source>
        <translation>
            <numerusform>%1 message</numerusform>
            <numerusform>%1 messages</numerusform>
        </translation>
    </message>
    <message>
        <source>Serving %1 at %2. &lt;a href=&quot;setup&quot;&gt;Set up your mail client…&lt;/a&gt;</source>
        <translation>Le pont sert %1 sur %2. &lt;a href=&quot;setup&quot;&gt;Configurer votre logiciel de messagerie…&lt;/a&gt;</translation>
    </message>
    <message numerus="yes">
        <source>Sent %1 of %2 messages</source>
        <translation>
            <numerusform>Message envoyé : %1 sur %2</numerusform>
            <numerusform>Messages envoyés : %1 sur %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1; %2 failed (see log)</source>
        <translation>
            <numerusform>%1 ; %2 en échec (voir le journal)</numerusform>
            <numerusform>%1 ; %2 en échec (voir le journal)</numerusform>
        </translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Interrompre</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Chercher</translation>
    </message>
    <message>
        <source>Stop Now</source>
        <translation>Arrêter tout de suite</translation>
    </message>
    <message>
        <source>Stop Bridge</source>
        <translation>Arrêter le pont</translation>
    </message>
    <message>
        <source>  Stopping…</source>
        <translation>  Arrêt en cours…</translation>
    </message>
    <message>
        <source>  Progress</source>
        <translation>  Progression</translation>
    </message>
    <message>
        <source>Items: %1</source>
        <translation>Éléments : %1</translation>
    </message>
    <message>
        <source>mbox files</source>
        <translation>Fichiers mbox</translation>
    </message>
    <message>
        <source>Maildir folders</source>
        <translation>Dossiers Maildir</translation>
    </message>
    <message>
        <source>Outlook data files (*.PST, *.OST)</source>
        <translation>Fichiers de données Outlook (*.PST, *.OST)</translation>
    </message>
    <message>
        <source>All mail files</source>
        <translation>Tous les fichiers de courrier</translation>
    </message>
    <message>
        <source>Folder of the mail files</source>
        <translation>Dossier des fichiers de courrier</translation>
    </message>
    <message>
        <source>The folder whose mail files are searched and served; type it, choose it with Browse… or drop it on the window</source>
        <translation>Le dossier dont les fichiers de courrier sont cherchés et servis ; saisissez-le, choisissez-le avec Parcourir… ou déposez-le sur la fenêtre</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Parcourir…</translation>
    </message>
    <message>
        <source>Start Bridge</source>
        <translation>Démarrer le pont</translation>
    </message>
    <message>
        <source>Chooses the folder of the mail files</source>
        <translation>Choisit le dossier des fichiers de courrier</translation>
    </message>
    <message>
        <source>Lists and checks the mail files of the folder; aborts a search under way</source>
        <translation>Liste et vérifie les fichiers de courrier du dossier ; interrompt une recherche en cours</translation>
    </message>
    <message>
        <source>Serves the listed messages to mail clients</source>
        <translation>Sert les messages listés aux logiciels de messagerie</translation>
    </message>
    <message>
        <source>Stops serving</source>
        <translation>Arrête de servir</translation>
    </message>
    <message>
        <source> Options </source>
        <translation> Options </translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>What is searched and how the bridge serves it</source>
        <translation>Ce qui est cherché et comment le pont le sert</translation>
    </message>
    <message>
        <source>File type:</source>
        <translation>Type :</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Type de fichier</translation>
    </message>
    <message>
        <source>The kind of mail files the search lists</source>
        <translation>La sorte de fichiers de courrier que la recherche liste</translation>
    </message>
    <message>
        <source>Search in subdirs</source>
        <translation>Chercher dans les sous-dossiers</translation>
    </message>
    <message>
        <source>The search also lists the folders inside the folder</source>
        <translation>La recherche liste aussi les dossiers contenus dans le dossier</translation>
    </message>
    <message>
        <source>Stop on disconnect</source>
        <translation>Arrêter à la déconnexion</translation>
    </message>
    <message>
        <source>The bridge stops a second after a client that downloaded disconnects</source>
        <translation>Le pont s&apos;arrête une seconde après la déconnexion d&apos;un client qui a téléchargé</translation>
    </message>
    <message>
        <source>Mail Server:</source>
        <translation>Serveur :</translation>
    </message>
    <message>
        <source>Mail server name</source>
        <translation>Nom du serveur de courrier</translation>
    </message>
    <message>
        <source>The server name a mail client on this computer enters</source>
        <translation>Le nom de serveur qu&apos;un logiciel de messagerie de cet ordinateur saisit</translation>
    </message>
    <message>
        <source>Mail server address</source>
        <translation>Adresse du serveur de courrier</translation>
    </message>
    <message>
        <source>The server address a mail client on this computer enters</source>
        <translation>L&apos;adresse de serveur qu&apos;un logiciel de messagerie de cet ordinateur saisit</translation>
    </message>
    <message>
        <source>Network address</source>
        <translation>Adresse réseau</translation>
    </message>
    <message>
        <source>This computer&apos;s address, which a mail client on another computer enters</source>
        <translation>L&apos;adresse de cet ordinateur, qu&apos;un logiciel de messagerie d&apos;un autre ordinateur saisit</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Utilisateur :</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>The user name of the bridge account</source>
        <translation>Le nom d&apos;utilisateur du compte du pont</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>The password of the bridge account, which the mail client gives</source>
        <translation>Le mot de passe du compte du pont, que le logiciel de messagerie donne</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Afficher</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Afficher le mot de passe</translation>
    </message>
    <message>
        <source>Shows the password as typed</source>
        <translation>Affiche le mot de passe tel que saisi</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port :</translation>
    </message>
    <message>
        <source>POP3 port</source>
        <translation>Port POP3</translation>
    </message>
    <message>
        <source>The port the bridge serves POP3 at</source>
        <translation>Le port sur lequel le pont sert POP3</translation>
    </message>
    <message>
        <source>Only this computer</source>
        <translation>Cet ordinateur seulement</translation>
    </message>
    <message>
        <source>Only mail clients on this computer can connect</source>
        <translation>Seuls les logiciels de messagerie de cet ordinateur peuvent se connecter</translation>
    </message>
    <message>
        <source>Other computers on the network can connect.</source>
        <translation>D&apos;autres ordinateurs du réseau peuvent se connecter.</translation>
    </message>
    <message>
        <source>Network warning</source>
        <translation>Avertissement réseau</translation>
    </message>
    <message>
        <source>Shown while other computers can connect</source>
        <translation>Affiché tant que d&apos;autres ordinateurs peuvent se connecter</translation>
    </message>
    <message>
        <source>Also serve IMAP
(keeps folders)</source>
        <translation>Servir aussi IMAP
(garde les dossiers)</translation>
    </message>
    <message>
        <source>Also serve IMAP</source>
        <translation>Servir aussi IMAP</translation>
    </message>
    <message>
        <source>Serves the messages over IMAP as well, each folder a mailbox</source>
        <translation>Sert aussi les messages par IMAP, chaque dossier comme une boîte aux lettres</translation>
    </message>
    <message>
        <source>IMAP port:</source>
        <translation>Port IMAP :</translation>
    </message>
    <message>
        <source>IMAP port</source>
        <translation>Port IMAP</translation>
    </message>
    <message>
        <source>The port the bridge serves IMAP at</source>
        <translation>Le port sur lequel le pont sert IMAP</translation>
    </message>
    <message>
        <source> Source files </source>
        <translation> Fichiers sources </translation>
    </message>
    <message>
        <source>Source files</source>
        <translation>Fichiers sources</translation>
    </message>
    <message>
        <source>The messages the search found</source>
        <translation>Les messages que la recherche a trouvés</translation>
    </message>
    <message>
        <source>Folder problem</source>
        <translation>Problème de dossier</translation>
    </message>
    <message>
        <source>Why the typed folder cannot be searched</source>
        <translation>Pourquoi le dossier saisi ne peut pas être parcouru</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>The messages to serve; select one to see its subject, sender, date and size, double-click it to read it</source>
        <translation>Les messages à servir ; sélectionnez-en un pour voir son objet, son expéditeur, sa date et sa taille, double-cliquez pour le lire</translation>
    </message>
    <message>
        <source>Selected message</source>
        <translation>Message sélectionné</translation>
    </message>
    <message>
        <source>The subject, sender, date and size of the selected message</source>
        <translation>L&apos;objet, l&apos;expéditeur, la date et la taille du message sélectionné</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Résultat</translation>
    </message>
    <message>
        <source>What the search found and what the bridge did</source>
        <translation>Ce que la recherche a trouvé et ce que le pont a fait</translation>
    </message>
    <message>
        <source>Process log:</source>
        <translation>Journal :</translation>
    </message>
    <message>
        <source>Process log</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>What the bridge did, line by line, read-only</source>
        <translation>Ce que le pont a fait, ligne par ligne, en lecture seule</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>The number of messages and the progress of a download</source>
        <translation>Le nombre de messages et la progression d&apos;un téléchargement</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>How many of the messages the client has downloaded</source>
        <translation>Combien de messages le client a téléchargés</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>Save &amp;log…</source>
        <translation>Enregistrer le &amp;journal…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;Set up your mail client…</source>
        <translation>&amp;Configurer votre logiciel de messagerie…</translation>
    </message>
    <message>
        <source>&amp;About Vantrel Mailferry</source>
        <translation>&amp;À propos de Vantrel Mailferry</translation>
    </message>
    <message>
        <source>Checking %1 of %2</source>
        <translation>Vérification %1 sur %2</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Recherche...</translation>
    </message>
    <message numerus="yes">
        <source>%1 bytes</source>
        <translation>
            <numerusform>%1 octet</numerusform>
            <numerusform>%1 octets</numerusform>
        </translation>
    </message>
    <message>
        <source>KB</source>
        <translation>ko</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>To</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>a size: value, unit</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1 — from %2, %3, %4</source>
        <translation>%1 — de %2, %3, %4</translation>
    </message>
    <message>
        <source>(no subject)</source>
        <translation>(sans objet)</translation>
    </message>
    <message>
        <source>(no sender)</source>
        <translation>(sans expéditeur)</translation>
    </message>
    <message>
        <source>(no date)</source>
        <translation>(sans date)</translation>
    </message>
    <message>
        <source>size not known yet</source>
        <translation>taille pas encore connue</translation>
    </message>
    <message>
        <source>This message cannot be read: %1</source>
        <translation>Ce message ne peut pas être lu : %1</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;problems&quot;&gt;Show…&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;problems&quot;&gt;Afficher…&lt;/a&gt;</translation>
    </message>
    <message numerus="yes">
        <source>%1 message ready (%2).</source>
        <translation>
            <numerusform>%1 message prêt (%2).</numerusform>
            <numerusform>%1 messages prêts (%2).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 messages ready (%2).</source>
        <translation>
            <numerusform>%1 message prêt (%2).</numerusform>
            <numerusform>%1 messages prêts (%2).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 file cannot be read and was left out.</source>
        <translation>
            <numerusform>%1 fichier ne peut pas être lu et a été écarté.</numerusform>
            <numerusform>%1 fichiers ne peuvent pas être lus et ont été écartés.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 files cannot be read and were left out.</source>
        <translation>
            <numerusform>%1 fichier ne peut pas être lu et a été écarté.</numerusform>
            <numerusform>%1 fichiers ne peuvent pas être lus et ont été écartés.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 is empty and was left out.</source>
        <translation>
            <numerusform>%1 est vide et a été écarté.</numerusform>
            <numerusform>%1 sont vides et ont été écartés.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 are empty and were left out.</source>
        <translation>
            <numerusform>%1 est vide et a été écarté.</numerusform>
            <numerusform>%1 sont vides et ont été écartés.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 file was not mail and is served as an attachment.</source>
        <translation>
            <numerusform>%1 fichier n'était pas un message et est servi en pièce jointe.</numerusform>
            <numerusform>%1 fichiers n'étaient pas des messages et sont servis en pièces jointes.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 files were not mail and are served as attachments.</source>
        <translation>
            <numerusform>%1 fichier n'était pas un message et est servi en pièce jointe.</numerusform>
            <numerusform>%1 fichiers n'étaient pas des messages et sont servis en pièces jointes.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 has a problem.</source>
        <translation>
            <numerusform>%1 a un problème.</numerusform>
            <numerusform>%1 ont un problème.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 have a problem.</source>
        <translation>
            <numerusform>%1 a un problème.</numerusform>
            <numerusform>%1 ont un problème.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 — left out: %2</source>
        <translation>%1 — écarté : %2</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>Files with problems</source>
        <translation>Fichiers qui posent problème</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>Encrypt with TLS</source>
        <translation>Chiffrer avec TLS</translation>
    </message>
    <message>
        <source>Offers TLS to mail clients on this computer too; other computers always get it</source>
        <translation>Propose TLS aussi aux clients de messagerie de cet ordinateur ; les autres ordinateurs l&apos;ont toujours</translation>
    </message>
    <message>
        <source>TLS…</source>
        <translation>TLS…</translation>
    </message>
    <message>
        <source>TLS settings</source>
        <translation>Paramètres TLS</translation>
    </message>
    <message>
        <source>Requiring TLS, the TLS ports, the certificate and its fingerprint</source>
        <translation>TLS exigé ou non, les ports TLS, le certificat et son empreinte</translation>
    </message>
</context>
<context>
    <name>app::ClientSetupDialog</name>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Set up your mail client</source>
        <translation>Configurer votre logiciel de messagerie</translation>
    </message>
    <message>
        <source>Set up the mail client with these values, then start the bridge and let the client fetch mail. Use the password typed in the window.</source>
        <translation>Configurez le logiciel de messagerie avec ces valeurs, puis démarrez le pont et laissez le logiciel relever le courrier. Utilisez le mot de passe saisi dans la fenêtre.</translation>
    </message>
    <message>
        <source>Values to enter</source>
        <translation>Valeurs à saisir</translation>
    </message>
    <message>
        <source>Server, on this computer:</source>
        <translation>Serveur, sur cet ordinateur :</translation>
    </message>
    <message>
        <source>Server, on other computers:</source>
        <translation>Serveur, sur les autres ordinateurs :</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port :</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Nom d&apos;utilisateur :</translation>
    </message>
    <message>
        <source>Connection security:</source>
        <translation>Sécurité de la connexion :</translation>
    </message>
    <message>
        <source>Authentication:</source>
        <translation>Authentification :</translation>
    </message>
    <message>
        <source>IMAP port:</source>
        <translation>Port IMAP :</translation>
    </message>
    <message>
        <source>Copies %1</source>
        <translation>Copie : %1</translation>
    </message>
    <message>
        <source>Configuration for %1</source>
        <translation>Configuration pour %1</translation>
    </message>
    <message>
        <source>Steps for %1</source>
        <translation>Étapes pour %1</translation>
    </message>
    <message>
        <source>or localhost</source>
        <translation>ou localhost</translation>
    </message>
    <message>
        <source>Certificate SHA-256 fingerprint:</source>
        <translation>Empreinte SHA-256 du certificat :</translation>
    </message>
    <message>
        <source>Certificate MD5 fingerprint:</source>
        <translation>Empreinte MD5 du certificat :</translation>
    </message>
</context>
<context>
    <name>app::MessagePreviewDialog</name>
    <message>
        <source>Message: %1</source>
        <translation>Message : %1</translation>
    </message>
    <message>
        <source>Message text</source>
        <translation>Texte du message</translation>
    </message>
    <message>
        <source>The message as it is served, read-only</source>
        <translation>Le message tel qu&apos;il est servi, en lecture seule</translation>
    </message>
    <message>
        <source>Only the first MiB is shown.</source>
        <translation>Seul le premier Mio est affiché.</translation>
    </message>
    <message>
        <source>The message cannot be read: %1</source>
        <translation>Le message ne peut pas être lu : %1</translation>
    </message>
    <message>
        <source>Subject: %1
From: %2
Date: %3</source>
        <translation>Objet : %1
De : %2
Date : %3</translation>
    </message>
</context>
<context>
    <name>app::TlsDialog</name>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>Save certificate</source>
        <translation>Enregistrer le certificat</translation>
    </message>
    <message>
        <source>PEM certificates (*.pem *.crt);;All files (*)</source>
        <translation>Certificats PEM (*.pem *.crt);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>PEM files (*.pem *.crt *.key);;All files (*)</source>
        <translation>Fichiers PEM (*.pem *.crt *.key);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>TLS settings</source>
        <translation>Paramètres TLS</translation>
    </message>
    <message>
        <source>Who may connect</source>
        <translation>Qui peut se connecter</translation>
    </message>
    <message>
        <source>Require TLS of every client, this computer&apos;s too</source>
        <translation>Exiger TLS de chaque client, aussi sur cet ordinateur</translation>
    </message>
    <message>
        <source>Allow other computers to log in without TLS (the password and the messages travel unencrypted)</source>
        <translation>Permettre aux autres ordinateurs de se connecter sans TLS (le mot de passe et les messages circulent en clair)</translation>
    </message>
    <message>
        <source>POP3 over TLS port</source>
        <translation>Port POP3 sur TLS</translation>
    </message>
    <message>
        <source>IMAP over TLS port</source>
        <translation>Port IMAP sur TLS</translation>
    </message>
    <message>
        <source>POP3 over TLS port:</source>
        <translation>Port POP3 sur TLS :</translation>
    </message>
    <message>
        <source>IMAP over TLS port (with IMAP):</source>
        <translation>Port IMAP sur TLS (avec IMAP) :</translation>
    </message>
    <message>
        <source>Certificate</source>
        <translation>Certificat</translation>
    </message>
    <message>
        <source>Use my own certificate and key (PEM files)</source>
        <translation>Utiliser mon propre certificat et sa clé (fichiers PEM)</translation>
    </message>
    <message>
        <source>Certificate file</source>
        <translation>Fichier du certificat</translation>
    </message>
    <message>
        <source>Key file</source>
        <translation>Fichier de la clé</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Parcourir…</translation>
    </message>
    <message>
        <source>Certificate:</source>
        <translation>Certificat :</translation>
    </message>
    <message>
        <source>Key:</source>
        <translation>Clé :</translation>
    </message>
    <message>
        <source>SHA-256 fingerprint</source>
        <translation>Empreinte SHA-256</translation>
    </message>
    <message>
        <source>MD5 fingerprint</source>
        <translation>Empreinte MD5</translation>
    </message>
    <message>
        <source>SHA-256 fingerprint:</source>
        <translation>Empreinte SHA-256 :</translation>
    </message>
    <message>
        <source>MD5 fingerprint (fetchmail):</source>
        <translation>Empreinte MD5 (fetchmail) :</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Copies %1</source>
        <translation>Copie %1</translation>
    </message>
    <message>
        <source>Save certificate…</source>
        <translation>Enregistrer le certificat…</translation>
    </message>
    <message>
        <source>Saves the certificate as a PEM file, for mail clients that trust a certificate file</source>
        <translation>Enregistre le certificat dans un fichier PEM, pour les clients de messagerie qui font confiance à un fichier de certificat</translation>
    </message>
    <message>
        <source>Choose the certificate</source>
        <translation>Choisir le certificat</translation>
    </message>
    <message>
        <source>Choose the key</source>
        <translation>Choisir la clé</translation>
    </message>
    <message>
        <source>TLS is off: the certificate is made or read when it is turned on.</source>
        <translation>TLS est désactivé : le certificat est créé ou lu quand il est activé.</translation>
    </message>
    <message>
        <source>The certificate was not saved to %1: %2</source>
        <translation>Le certificat n&apos;a pas été enregistré dans %1 : %2</translation>
    </message>
</context>
</TS>

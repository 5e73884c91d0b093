<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AboutDialog</name>
    <message>
        <source>OpenSSL&apos;s libcrypto (%1)</source>
        <translation>libcrypto de OpenSSL (%1)</translation>
    </message>
    <message>
        <source>GMime 3, for Outlook messages</source>
        <translation>GMime 3, para los mensajes de Outlook</translation>
    </message>
    <message>
        <source>&lt;h3&gt;%1&lt;/h3&gt;&lt;p&gt;Serves stored mail (mail files, Outlook messages, mbox files, Maildir folders) to mail clients through a local POP3 server, and IMAP beside it. The files are never changed.&lt;/p&gt;&lt;p&gt;Licence: proprietary; all rights reserved by Vantrel.&lt;/p&gt;&lt;p&gt;Built with:&lt;br&gt;%2&lt;/p&gt;</source>
        <translation>&lt;h3&gt;%1&lt;/h3&gt;&lt;p&gt;Entrega el correo guardado (archivos de correo, mensajes de Outlook, archivos mbox, carpetas Maildir) a los programas de correo mediante un servidor POP3 local, e IMAP a su lado. Los archivos nunca se modifican.&lt;/p&gt;&lt;p&gt;Licencia: propietaria; todos los derechos reservados por Vantrel.&lt;/p&gt;&lt;p&gt;Creado con:&lt;br&gt;%2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Vantrel Mailferry</source>
        <translation>Acerca de Vantrel Mailferry</translation>
    </message>
</context>
<context>
    <name>ClientSetupText</name>
    <message>
        <source>None (no encryption)</source>
        <translation>Ninguna (sin cifrado)</translation>
    </message>
    <message>
        <source>Normal password</source>
        <translation>Contraseña normal</translation>
    </message>
    <message>
        <source>none while &quot;Only this computer&quot; is ticked</source>
        <translation>ninguno mientras «Solo este equipo» esté marcado</translation>
    </message>
    <message>
        <source>this computer&apos;s address (not known)</source>
        <translation>la dirección de este equipo (desconocida)</translation>
    </message>
    <message>
        <source>To keep the folders, choose IMAP in place of POP3: server %1, port %2, the other values as for POP3.</source>
        <translation>Para conservar las carpetas, elija IMAP en lugar de POP3: servidor %1, puerto %2, los demás valores como para POP3.</translation>
    </message>
    <message>
        <source>1. Open Account Settings, then Account Actions &gt; Add Mail Account.
2. Enter your name, any e-mail address and the bridge password, then choose Configure manually.
3. Incoming server: POP3, hostname {server}, port {port}, connection security None, authentication Normal password, username {user}.
4. Outgoing server: any values; the bridge only hands out mail.
5. Press Done. Thunderbird warns that the connection is not encrypted: tick &quot;I understand the risks&quot; and confirm. The bridge runs on this computer, so the password does not leave it.
6. Press Get Messages while the bridge is started.
</source>
        <translation>1. Abra Configuración de las cuentas y luego Operaciones sobre la cuenta &gt; Añadir cuenta de correo.
2. Escriba su nombre, una dirección de correo cualquiera y la contraseña del puente, y elija Configurar manualmente.
3. Servidor entrante: POP3, nombre del servidor {server}, puerto {port}, seguridad de la conexión Ninguna, autenticación Contraseña normal, nombre de usuario {user}.
4. Servidor saliente: valores cualesquiera; el puente solo entrega correo.
5. Pulse Hecho. Thunderbird avisa de que la conexión no está cifrada: marque «Entiendo los riesgos» y confirme. El puente funciona en este equipo, así que la contraseña no sale de él.
6. Pulse Recibir mensajes mientras el puente está iniciado.
</translation>
    </message>
    <message>
        <source>1. Choose Edit &gt; Accounts, then Add &gt; Mail Account.
2. Identity: your name and any e-mail address; untick looking up the mail server details.
3. Receiving Email: server type POP, server {server}, port {port}, username {user}, encryption method No encryption, authentication Password.
4. Sending Email: any values; the bridge only hands out mail. Then Next and Apply.
5. Press Send / Receive while the bridge is started; Evolution asks for the bridge password.
</source>
        <translation>1. Elija Editar &gt; Cuentas y luego Añadir &gt; Cuenta de correo.
2. Identidad: su nombre y una dirección de correo cualquiera; desmarque la búsqueda de los detalles del servidor de correo.
3. Recepción de correo: tipo de servidor POP, servidor {server}, puerto {port}, nombre de usuario {user}, método de cifrado Sin cifrado, autenticación Contraseña.
4. Envío de correo: valores cualesquiera; el puente solo entrega correo. Luego Siguiente y Aplicar.
5. Pulse Enviar / Recibir mientras el puente está iniciado; Evolution pide la contraseña del puente.
</translation>
    </message>
    <message>
        <source>Outlook runs on another computer, which reaches the bridge at this computer&apos;s network address.
</source>
        <translation>Outlook funciona en otro equipo, que llega al puente en la dirección de red de este equipo.
</translation>
    </message>
    <message>
        <source>First untick &quot;Only this computer&quot; in the window, then start the bridge again.
</source>
        <translation>Desmarque primero «Solo este equipo» en la ventana y vuelva a iniciar el puente.
</translation>
    </message>
    <message>
        <source>this computer&apos;s address</source>
        <translation>la dirección de este equipo</translation>
    </message>
    <message>
        <source>1. Choose File &gt; Add Account, enter any e-mail address, open Advanced options, tick &quot;Let me set up my account manually&quot; and press Connect.
2. Choose POP.
3. Incoming mail: server {server}, port {port}; untick &quot;This server requires an encrypted connection (SSL/TLS)&quot; and &quot;Require logon using Secure Password Authentication (SPA)&quot;.
4. Outgoing mail: any values; the bridge only hands out mail.
5. When asked, give the user name {user} and the bridge password.
</source>
        <translation>1. Elija Archivo &gt; Agregar cuenta, escriba una dirección de correo cualquiera, abra Opciones avanzadas, marque «Permitirme configurar manualmente mi cuenta» y pulse Conectar.
2. Elija POP.
3. Correo entrante: servidor {server}, puerto {port}; desmarque «Este servidor requiere una conexión cifrada (SSL/TLS)» y «Requerir inicio de sesión utilizando Autenticación de contraseña segura (SPA)».
4. Correo saliente: valores cualesquiera; el puente solo entrega correo.
5. Cuando se le pida, indique el nombre de usuario {user} y la contraseña del puente.
</translation>
    </message>
    <message>
        <source>STARTTLS (or SSL/TLS on port %1)</source>
        <translation>STARTTLS (o SSL/TLS en el puerto %1)</translation>
    </message>
    <message>
        <source>STARTTLS</source>
        <translation>STARTTLS</translation>
    </message>
    <message>
        <source>This computer only, at %1</source>
        <translation>Solo este equipo, en %1</translation>
    </message>
    <message>
        <source>This computer and other computers, at %1 and %2</source>
        <translation>Este equipo y otros, en %1 y %2</translation>
    </message>
    <message>
        <source>POP3 port %1</source>
        <translation>puerto POP3 %1</translation>
    </message>
    <message>
        <source>IMAP port %1</source>
        <translation>puerto IMAP %1</translation>
    </message>
    <message>
        <source>POP3 over TLS port %1</source>
        <translation>puerto POP3 sobre TLS %1</translation>
    </message>
    <message>
        <source>IMAP over TLS port %1</source>
        <translation>puerto IMAP sobre TLS %1</translation>
    </message>
    <message>
        <source>No TLS.</source>
        <translation>Sin TLS.</translation>
    </message>
    <message>
        <source>TLS required of every client.</source>
        <translation>TLS obligatorio para todos los clientes.</translation>
    </message>
    <message>
        <source>TLS required of other computers; clients on this computer may log in without it.</source>
        <translation>TLS obligatorio para otros equipos; los clientes de este equipo pueden iniciar sesión sin él.</translation>
    </message>
    <message>
        <source>TLS offered, not required: other computers may log in unencrypted.</source>
        <translation>TLS ofrecido, no obligatorio: otros equipos pueden iniciar sesión sin cifrado.</translation>
    </message>
    <message>
        <source>TLS offered, not required.</source>
        <translation>TLS ofrecido, no obligatorio.</translation>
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
        <translation>1. Abra Configuración de las cuentas y luego Operaciones sobre la cuenta &gt; Añadir cuenta de correo.
2. Escriba su nombre, una dirección de correo cualquiera y la contraseña del puente, y elija Configurar manualmente.
3. Servidor entrante: POP3, nombre del servidor {server}, puerto {port}, seguridad de la conexión STARTTLS, autenticación Contraseña normal, nombre de usuario {user}.
4. Servidor saliente: valores cualesquiera; el puente solo entrega correo.
5. Pulse Hecho mientras el puente está iniciado. Thunderbird dice que no confía en el certificado del puente: elija Ver certificado, compruebe que su huella SHA-256 es {sha256}, deje marcado «Guardar esta excepción de manera permanente» y pulse Confirmar excepción de seguridad.
6. Pulse Recibir mensajes mientras el puente está iniciado.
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
        <translation>1. Elija Editar &gt; Cuentas y luego Añadir &gt; Cuenta de correo.
2. Identidad: su nombre y una dirección de correo cualquiera; desmarque la búsqueda de los detalles del servidor de correo.
3. Recepción de correo: tipo de servidor POP, servidor {server}, puerto {port}, nombre de usuario {user}, método de cifrado STARTTLS después de conectar, autenticación Contraseña.
4. Envío de correo: valores cualesquiera; el puente solo entrega correo. Luego Siguiente y Aplicar.
5. Pulse Enviar / Recibir mientras el puente está iniciado; Evolution pide la contraseña del puente.
6. Evolution dice que no puede confiar en el certificado del puente: véalo, compruebe que su huella SHA-256 es {sha256} y elija Aceptar permanentemente.
</translation>
    </message>
    <message>
        <source>3. Incoming mail: server {server}; tick &quot;This server requires an encrypted connection (SSL/TLS)&quot;, then enter port {pop3s-port}; untick &quot;Require logon using Secure Password Authentication (SPA)&quot;.
</source>
        <translation>3. Correo entrante: servidor {server}; marque «Este servidor requiere una conexión cifrada (SSL/TLS)» y escriba el puerto {pop3s-port}; desmarque «Requerir inicio de sesión utilizando Autenticación de contraseña segura (SPA)».
</translation>
    </message>
    <message>
        <source>3. Incoming mail: server {server}, port {port}, encrypted connection STARTTLS; untick &quot;Require logon using Secure Password Authentication (SPA)&quot;.
</source>
        <translation>3. Correo entrante: servidor {server}, puerto {port}, conexión cifrada STARTTLS; desmarque «Requerir inicio de sesión utilizando Autenticación de contraseña segura (SPA)».
</translation>
    </message>
    <message>
        <source>1. Choose File &gt; Add Account, enter any e-mail address, open Advanced options, tick &quot;Let me set up my account manually&quot; and press Connect.
2. Choose POP.
</source>
        <translation>1. Elija Archivo &gt; Agregar cuenta, escriba una dirección de correo cualquiera, abra Opciones avanzadas, marque «Permitirme configurar manualmente mi cuenta» y pulse Conectar.
2. Elija POP.
</translation>
    </message>
    <message>
        <source>4. Outgoing mail: any values; the bridge only hands out mail.
5. When asked, give the user name {user} and the bridge password.
6. Outlook warns that the bridge&apos;s certificate cannot be verified. Save it with &quot;Save certificate…&quot; in the window&apos;s TLS settings, copy the file to the Outlook computer, open it there and choose Install Certificate, Current User, &quot;Trusted Root Certification Authorities&quot;; then Outlook connects without the warning.
</source>
        <translation>4. Correo saliente: valores cualesquiera; el puente solo entrega correo.
5. Cuando se le pida, indique el nombre de usuario {user} y la contraseña del puente.
6. Outlook avisa de que el certificado del puente no se puede verificar. Guárdelo con «Guardar certificado…» en los ajustes TLS de la ventana, copie el archivo al equipo de Outlook, ábralo allí y elija Instalar certificado, Usuario actual, «Entidades de certificación raíz de confianza»; después Outlook se conecta sin el aviso.
</translation>
    </message>
    <message>
        <source>mbsync fetches over IMAP: tick &quot;Also serve IMAP&quot; in the window, then open this again.</source>
        <translation>mbsync recibe por IMAP: marque «Servir también IMAP» en la ventana y vuelva a abrir esto.</translation>
    </message>
</context>
<context>
    <name>FolderInput</name>
    <message>
        <source>Folder of the mail files</source>
        <translation>Carpeta de los archivos de correo</translation>
    </message>
    <message>
        <source>This is a file, not a folder.</source>
        <translation>Es un archivo, no una carpeta.</translation>
    </message>
    <message>
        <source>This folder does not exist.</source>
        <translation>Esta carpeta no existe.</translation>
    </message>
</context>
<context>
    <name>SaveLogDialog</name>
    <message>
        <source>Save log</source>
        <translation>Guardar el registro</translation>
    </message>
    <message>
        <source>Log files (*.log);;All files (*)</source>
        <translation>Archivos de registro (*.log);;Todos los archivos (*)</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>There are no messages to serve: search a folder that holds mail first.</source>
        <translation>No hay mensajes que servir: busque primero en una carpeta que contenga correo.</translation>
    </message>
    <message>
        <source>The bridge did not start: type a user name and a password first.</source>
        <translation>El puente no se ha iniciado: escriba primero un nombre de usuario y una contraseña.</translation>
    </message>
    <message>
        <source>The bridge did not start: use ASCII letters, digits and signs only, without spaces, in the user name and the password.</source>
        <translation>El puente no se ha iniciado: use solo letras, cifras y signos ASCII, sin espacios, en el nombre de usuario y la contraseña.</translation>
    </message>
    <message>
        <source>The bridge did not start: %1</source>
        <translation>El puente no se ha iniciado: %1</translation>
    </message>
    <message>
        <source>POP3 port %1 and IMAP port %2</source>
        <translation>el puerto POP3 %1 y el puerto IMAP %2</translation>
    </message>
    <message>
        <source>port %1</source>
        <translation>el puerto %1</translation>
    </message>
    <message numerus="yes">
        <source>%1 message</source>
        <translation>
            <numerusform>%1 mensaje</numerusform>
            <numerusform>%1 mensajes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 messages</source>
        <translation>
            <numerusform>%1 mensaje</numerusform>
            <numerusform>%1 mensajes</numerusform>
        </translation>
    </message>
    <message>
        <source>Serving %1 at %2. &lt;a href=&quot;setup&quot;&gt;Set up your mail client…&lt;/a&gt;</source>
        <translation>El puente sirve %1 en %2. &lt;a href=&quot;setup&quot;&gt;Configurar su programa de correo…&lt;/a&gt;</translation>
    </message>
    <message numerus="yes">
        <source>Sent %1 of %2 messages</source>
        <translation>
            <numerusform>Mensaje enviado: %1 de %2</numerusform>
            <numerusform>Mensajes enviados: %1 de %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1; %2 failed (see log)</source>
        <translation>
            <numerusform>%1; %2 ha fallado (vea el registro)</numerusform>
            <numerusform>%1; %2 han fallado (vea el registro)</numerusform>
        </translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Interrumpir</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Stop Now</source>
        <translation>Detener ya</translation>
    </message>
    <message>
        <source>Stop Bridge</source>
        <translation>Detener el puente</translation>
    </message>
    <message>
        <source>  Stopping…</source>
        <translation>  Deteniendo…</translation>
    </message>
    <message>
        <source>  Progress</source>
        <translation>  Progreso</translation>
    </message>
    <message>
        <source>Items: %1</source>
        <translation>Elementos: %1</translation>
    </message>
    <message>
        <source>mbox files</source>
        <translation>Archivos mbox</translation>
    </message>
    <message>
        <source>Maildir folders</source>
        <translation>Carpetas Maildir</translation>
    </message>
    <message>
        <source>Outlook data files (*.PST, *.OST)</source>
        <translation>Archivos de datos de Outlook (*.PST, *.OST)</translation>
    </message>
    <message>
        <source>All mail files</source>
        <translation>Todos los archivos de correo</translation>
    </message>
    <message>
        <source>Folder of the mail files</source>
        <translation>Carpeta de los archivos de correo</translation>
    </message>
    <message>
        <source>The folder whose mail files are searched and served; type it, choose it with Browse… or drop it on the window</source>
        <translation>La carpeta cuyos archivos de correo se buscan y se sirven; escríbala, elíjala con Examinar… o suéltela sobre la ventana</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Examinar…</translation>
    </message>
    <message>
        <source>Start Bridge</source>
        <translation>Iniciar el puente</translation>
    </message>
    <message>
        <source>Chooses the folder of the mail files</source>
        <translation>Elige la carpeta de los archivos de correo</translation>
    </message>
    <message>
        <source>Lists and checks the mail files of the folder; aborts a search under way</source>
        <translation>Enumera y comprueba los archivos de correo de la carpeta; interrumpe una búsqueda en curso</translation>
    </message>
    <message>
        <source>Serves the listed messages to mail clients</source>
        <translation>Sirve los mensajes listados a los programas de correo</translation>
    </message>
    <message>
        <source>Stops serving</source>
        <translation>Deja de servir</translation>
    </message>
    <message>
        <source> Options </source>
        <translation> Opciones </translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>What is searched and how the bridge serves it</source>
        <translation>Qué se busca y cómo lo sirve el puente</translation>
    </message>
    <message>
        <source>File type:</source>
        <translation>Tipo:</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Tipo de archivo</translation>
    </message>
    <message>
        <source>The kind of mail files the search lists</source>
        <translation>La clase de archivos de correo que enumera la búsqueda</translation>
    </message>
    <message>
        <source>Search in subdirs</source>
        <translation>Buscar en subcarpetas</translation>
    </message>
    <message>
        <source>The search also lists the folders inside the folder</source>
        <translation>La búsqueda también recorre las carpetas de dentro de la carpeta</translation>
    </message>
    <message>
        <source>Stop on disconnect</source>
        <translation>Detener al desconectar</translation>
    </message>
    <message>
        <source>The bridge stops a second after a client that downloaded disconnects</source>
        <translation>El puente se detiene un segundo después de que se desconecte un cliente que ha descargado</translation>
    </message>
    <message>
        <source>Mail Server:</source>
        <translation>Servidor:</translation>
    </message>
    <message>
        <source>Mail server name</source>
        <translation>Nombre del servidor de correo</translation>
    </message>
    <message>
        <source>The server name a mail client on this computer enters</source>
        <translation>El nombre de servidor que escribe un programa de correo de este equipo</translation>
    </message>
    <message>
        <source>Mail server address</source>
        <translation>Dirección del servidor de correo</translation>
    </message>
    <message>
        <source>The server address a mail client on this computer enters</source>
        <translation>La dirección de servidor que escribe un programa de correo de este equipo</translation>
    </message>
    <message>
        <source>Network address</source>
        <translation>Dirección de red</translation>
    </message>
    <message>
        <source>This computer&apos;s address, which a mail client on another computer enters</source>
        <translation>La dirección de este equipo, que escribe un programa de correo de otro equipo</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Usuario:</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Nombre de usuario</translation>
    </message>
    <message>
        <source>The user name of the bridge account</source>
        <translation>El nombre de usuario de la cuenta del puente</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Contraseña:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>The password of the bridge account, which the mail client gives</source>
        <translation>La contraseña de la cuenta del puente, que da el programa de correo</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Mostrar</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Mostrar la contraseña</translation>
    </message>
    <message>
        <source>Shows the password as typed</source>
        <translation>Muestra la contraseña tal como se escribió</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Puerto:</translation>
    </message>
    <message>
        <source>POP3 port</source>
        <translation>Puerto POP3</translation>
    </message>
    <message>
        <source>The port the bridge serves POP3 at</source>
        <translation>El puerto en el que el puente sirve POP3</translation>
    </message>
    <message>
        <source>Only this computer</source>
        <translation>Solo este equipo</translation>
    </message>
    <message>
        <source>Only mail clients on this computer can connect</source>
        <translation>Solo pueden conectarse los programas de correo de este equipo</translation>
    </message>
    <message>
        <source>Other computers on the network can connect.</source>
        <translation>Otros equipos de la red pueden conectarse.</translation>
    </message>
    <message>
        <source>Network warning</source>
        <translation>Aviso de red</translation>
    </message>
    <message>
        <source>Shown while other computers can connect</source>
        <translation>Se muestra mientras otros equipos pueden conectarse</translation>
    </message>
    <message>
        <source>Also serve IMAP
(keeps folders)</source>
        <translation>Servir también IMAP
(conserva carpetas)</translation>
    </message>
    <message>
        <source>Also serve IMAP</source>
        <translation>Servir también IMAP</translation>
    </message>
    <message>
        <source>Serves the messages over IMAP as well, each folder a mailbox</source>
        <translation>Sirve también los mensajes por IMAP, cada carpeta como un buzón</translation>
    </message>
    <message>
        <source>IMAP port:</source>
        <translation>Puerto IMAP:</translation>
    </message>
    <message>
        <source>IMAP port</source>
        <translation>Puerto IMAP</translation>
    </message>
    <message>
        <source>The port the bridge serves IMAP at</source>
        <translation>El puerto en el que el puente sirve IMAP</translation>
    </message>
    <message>
        <source> Source files </source>
        <translation> Archivos de origen </translation>
    </message>
    <message>
        <source>Source files</source>
        <translation>Archivos de origen</translation>
    </message>
    <message>
        <source>The messages the search found</source>
        <translation>Los mensajes que ha encontrado la búsqueda</translation>
    </message>
    <message>
        <source>Folder problem</source>
        <translation>Problema de carpeta</translation>
    </message>
    <message>
        <source>Why the typed folder cannot be searched</source>
        <translation>Por qué no se puede buscar en la carpeta escrita</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Mensajes</translation>
    </message>
    <message>
        <source>The messages to serve; select one to see its subject, sender, date and size, double-click it to read it</source>
        <translation>Los mensajes que servir; seleccione uno para ver su asunto, remitente, fecha y tamaño, haga doble clic para leerlo</translation>
    </message>
    <message>
        <source>Selected message</source>
        <translation>Mensaje seleccionado</translation>
    </message>
    <message>
        <source>The subject, sender, date and size of the selected message</source>
        <translation>El asunto, el remitente, la fecha y el tamaño del mensaje seleccionado</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Resultado</translation>
    </message>
    <message>
        <source>What the search found and what the bridge did</source>
        <translation>Lo que ha encontrado la búsqueda y lo que ha hecho el puente</translation>
    </message>
    <message>
        <source>Process log:</source>
        <translation>Registro:</translation>
    </message>
    <message>
        <source>Process log</source>
        <translation>Registro</translation>
    </message>
    <message>
        <source>What the bridge did, line by line, read-only</source>
        <translation>Lo que ha hecho el puente, línea a línea, de solo lectura</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>The number of messages and the progress of a download</source>
        <translation>El número de mensajes y el progreso de una descarga</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
    <message>
        <source>How many of the messages the client has downloaded</source>
        <translation>Cuántos de los mensajes ha descargado el cliente</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>Save &amp;log…</source>
        <translation>Guardar el &amp;registro…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message>
        <source>&amp;Set up your mail client…</source>
        <translation>&amp;Configurar su programa de correo…</translation>
    </message>
    <message>
        <source>&amp;About Vantrel Mailferry</source>
        <translation>Acerca de &amp;Vantrel Mailferry</translation>
    </message>
    <message>
        <source>Checking %1 of %2</source>
        <translation>Comprobando %1 de %2</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Buscando...</translation>
    </message>
    <message numerus="yes">
        <source>%1 bytes</source>
        <translation>
            <numerusform>%1 byte</numerusform>
            <numerusform>%1 bytes</numerusform>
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
        <translation>%1 — de %2, %3, %4</translation>
    </message>
    <message>
        <source>(no subject)</source>
        <translation>(sin asunto)</translation>
    </message>
    <message>
        <source>(no sender)</source>
        <translation>(sin remitente)</translation>
    </message>
    <message>
        <source>(no date)</source>
        <translation>(sin fecha)</translation>
    </message>
    <message>
        <source>size not known yet</source>
        <translation>tamaño aún desconocido</translation>
    </message>
    <message>
        <source>This message cannot be read: %1</source>
        <translation>Este mensaje no se puede leer: %1</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;problems&quot;&gt;Show…&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;problems&quot;&gt;Mostrar…&lt;/a&gt;</translation>
    </message>
    <message numerus="yes">
        <source>%1 message ready (%2).</source>
        <translation>
            <numerusform>%1 mensaje listo (%2).</numerusform>
            <numerusform>%1 mensajes listos (%2).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 messages ready (%2).</source>
        <translation>
            <numerusform>%1 mensaje listo (%2).</numerusform>
            <numerusform>%1 mensajes listos (%2).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 file cannot be read and was left out.</source>
        <translation>
            <numerusform>%1 archivo no se puede leer y se ha omitido.</numerusform>
            <numerusform>%1 archivos no se pueden leer y se han omitido.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 files cannot be read and were left out.</source>
        <translation>
            <numerusform>%1 archivo no se puede leer y se ha omitido.</numerusform>
            <numerusform>%1 archivos no se pueden leer y se han omitido.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 is empty and was left out.</source>
        <translation>
            <numerusform>%1 está vacío y se ha omitido.</numerusform>
            <numerusform>%1 están vacíos y se han omitido.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 are empty and were left out.</source>
        <translation>
            <numerusform>%1 está vacío y se ha omitido.</numerusform>
            <numerusform>%1 están vacíos y se han omitido.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 file was not mail and is served as an attachment.</source>
        <translation>
            <numerusform>%1 archivo no era correo y se ofrece como adjunto.</numerusform>
            <numerusform>%1 archivos no eran correo y se ofrecen como adjuntos.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 files were not mail and are served as attachments.</source>
        <translation>
            <numerusform>%1 archivo no era correo y se ofrece como adjunto.</numerusform>
            <numerusform>%1 archivos no eran correo y se ofrecen como adjuntos.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 has a problem.</source>
        <translation>
            <numerusform>%1 tiene un problema.</numerusform>
            <numerusform>%1 tienen un problema.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 have a problem.</source>
        <translation>
            <numerusform>%1 tiene un problema.</numerusform>
            <numerusform>%1 tienen un problema.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 — left out: %2</source>
        <translation>%1 — omitido: %2</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>Files with problems</source>
        <translation>Archivos con problemas</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copiar</translation>
    </message>
    <message>
        <source>Encrypt with TLS</source>
        <translation>Cifrar con TLS</translation>
    </message>
    <message>
        <source>Offers TLS to mail clients on this computer too; other computers always get it</source>
        <translation>Ofrece TLS también a los clientes de correo de este equipo; los demás equipos siempre lo tienen</translation>
    </message>
    <message>
        <source>TLS…</source>
        <translation>TLS…</translation>
    </message>
    <message>
        <source>TLS settings</source>
        <translation>Ajustes TLS</translation>
    </message>
    <message>
        <source>Requiring TLS, the TLS ports, the certificate and its fingerprint</source>
        <translation>TLS obligatorio o no, los puertos TLS, el certificado y su huella</translation>
    </message>
</context>
<context>
    <name>app::ClientSetupDialog</name>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Set up your mail client</source>
        <translation>Configurar su programa de correo</translation>
    </message>
    <message>
        <source>Set up the mail client with these values, then start the bridge and let the client fetch mail. Use the password typed in the window.</source>
        <translation>Configure el programa de correo con estos valores, luego inicie el puente y deje que el programa recoja el correo. Use la contraseña escrita en la ventana.</translation>
    </message>
    <message>
        <source>Values to enter</source>
        <translation>Valores que escribir</translation>
    </message>
    <message>
        <source>Server, on this computer:</source>
        <translation>Servidor, en este equipo:</translation>
    </message>
    <message>
        <source>Server, on other computers:</source>
        <translation>Servidor, en otros equipos:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Puerto:</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Nombre de usuario:</translation>
    </message>
    <message>
        <source>Connection security:</source>
        <translation>Seguridad de la conexión:</translation>
    </message>
    <message>
        <source>Authentication:</source>
        <translation>Autenticación:</translation>
    </message>
    <message>
        <source>IMAP port:</source>
        <translation>Puerto IMAP:</translation>
    </message>
    <message>
        <source>Copies %1</source>
        <translation>Copia: %1</translation>
    </message>
    <message>
        <source>Configuration for %1</source>
        <translation>Configuración para %1</translation>
    </message>
    <message>
        <source>Steps for %1</source>
        <translation>Pasos para %1</translation>
    </message>
    <message>
        <source>or localhost</source>
        <translation>o localhost</translation>
    </message>
    <message>
        <source>Certificate SHA-256 fingerprint:</source>
        <translation>Huella SHA-256 del certificado:</translation>
    </message>
    <message>
        <source>Certificate MD5 fingerprint:</source>
        <translation>Huella MD5 del certificado:</translation>
    </message>
</context>
<context>
    <name>app::MessagePreviewDialog</name>
    <message>
        <source>Message: %1</source>
        <translation>Mensaje: %1</translation>
    </message>
    <message>
        <source>Message text</source>
        <translation>Texto del mensaje</translation>
    </message>
    <message>
        <source>The message as it is served, read-only</source>
        <translation>El mensaje tal como se sirve, de solo lectura</translation>
    </message>
    <message>
        <source>Only the first MiB is shown.</source>
        <translation>Solo se muestra el primer MiB.</translation>
    </message>
    <message>
        <source>The message cannot be read: %1</source>
        <translation>El mensaje no se puede leer: %1</translation>
    </message>
    <message>
        <source>Subject: %1
From: %2
Date: %3</source>
        <translation>Asunto: %1
De: %2
Fecha: %3</translation>
    </message>
</context>
<context>
    <name>app::TlsDialog</name>
    <message>
        <source>none</source>
        <translation>ninguno</translation>
    </message>
    <message>
        <source>Save certificate</source>
        <translation>Guardar certificado</translation>
    </message>
    <message>
        <source>PEM certificates (*.pem *.crt);;All files (*)</source>
        <translation>Certificados PEM (*.pem *.crt);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>PEM files (*.pem *.crt *.key);;All files (*)</source>
        <translation>Archivos PEM (*.pem *.crt *.key);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>TLS settings</source>
        <translation>Ajustes TLS</translation>
    </message>
    <message>
        <source>Who may connect</source>
        <translation>Quién puede conectarse</translation>
    </message>
    <message>
        <source>Require TLS of every client, this computer&apos;s too</source>
        <translation>Exigir TLS a todos los clientes, también a los de este equipo</translation>
    </message>
    <message>
        <source>Allow other computers to log in without TLS (the password and the messages travel unencrypted)</source>
        <translation>Permitir que otros equipos inicien sesión sin TLS (la contraseña y los mensajes viajan sin cifrar)</translation>
    </message>
    <message>
        <source>POP3 over TLS port</source>
        <translation>Puerto POP3 sobre TLS</translation>
    </message>
    <message>
        <source>IMAP over TLS port</source>
        <translation>Puerto IMAP sobre TLS</translation>
    </message>
    <message>
        <source>POP3 over TLS port:</source>
        <translation>Puerto POP3 sobre TLS:</translation>
    </message>
    <message>
        <source>IMAP over TLS port (with IMAP):</source>
        <translation>Puerto IMAP sobre TLS (con IMAP):</translation>
    </message>
    <message>
        <source>Certificate</source>
        <translation>Certificado</translation>
    </message>
    <message>
        <source>Use my own certificate and key (PEM files)</source>
        <translation>Usar mi propio certificado y clave (archivos PEM)</translation>
    </message>
    <message>
        <source>Certificate file</source>
        <translation>Archivo del certificado</translation>
    </message>
    <message>
        <source>Key file</source>
        <translation>Archivo de la clave</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Examinar…</translation>
    </message>
    <message>
        <source>Certificate:</source>
        <translation>Certificado:</translation>
    </message>
    <message>
        <source>Key:</source>
        <translation>Clave:</translation>
    </message>
    <message>
        <source>SHA-256 fingerprint</source>
        <translation>Huella SHA-256</translation>
    </message>
    <message>
        <source>MD5 fingerprint</source>
        <translation>Huella MD5</translation>
    </message>
    <message>
        <source>SHA-256 fingerprint:</source>
        <translation>Huella SHA-256:</translation>
    </message>
    <message>
        <source>MD5 fingerprint (fetchmail):</source>
        <translation>Huella MD5 (fetchmail):</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Copies %1</source>
        <translation>Copia %1</translation>
    </message>
    <message>
        <source>Save certificate…</source>
        <translation>Guardar certificado…</translation>
    </message>
    <message>
        <source>Saves the certificate as a PEM file, for mail clients that trust a certificate file</source>
        <translation>Guarda el certificado como archivo PEM, para los clientes de correo que confían en un archivo de certificado</translation>
    </message>
    <message>
        <source>Choose the certificate</source>
        <translation>Elegir el certificado</translation>
    </message>
    <message>
        <source>Choose the key</source>
        <translation>Elegir la clave</translation>
    </message>
    <message>
        <source>TLS is off: the certificate is made or read when it is turned on.</source>
        <translation>TLS está desactivado: el certificado se crea o se lee al activarlo.</translation>
    </message>
    <message>
        <source>The certificate was not saved to %1: %2</source>
        <translation>El certificado no se guardó en %1: %2</translation>
    </message>
</context>
</TS>

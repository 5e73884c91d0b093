#!/usr/bin/env python3
"""tb_profile.py: a throw-away Thunderbird profile with one POP3 account.

Copied from the shared clients folder (shared/clients/tb_profile.py) and extended here with
make_imap, a profile with one IMAP account that downloads every folder for offline use (without
TLS, with STARTTLS or with TLS from the first byte), and trust_certificate, which makes the profile
accept one server's self-signed certificate as a user's permanent exception does.

make(DIR, HOST, PORT, USER, PASSWORD, LOG[, SOCKET_TYPE]) writes DIR/user.js (the
account: POP3, no TLS unless SOCKET_TYPE asks for STARTTLS or TLS, "normal
password", check at start-up and every minute, messages left on the server,
mbox store; no start page, updates, telemetry or other outside traffic) and the password store (key4.db with an empty
primary password, logins.json with user and password encrypted by NSS's
PK11SDR_Encrypt, through ctypes on Thunderbird's own libnss3), and returns
the path of the account's Inbox mbox. Used by fetch_all.py.
"""

import base64
import ctypes
import hashlib
import json
import os
import ssl
import subprocess
import sys
import time
import uuid

TB_LIB = "/usr/lib/thunderbird"

PREFS = {
    "mail.accountmanager.accounts": "account1,account2",
    "mail.accountmanager.defaultaccount": "account1",
    "mail.accountmanager.localfoldersserver": "server2",
    "mail.account.account1.identities": "id1",
    "mail.account.account1.server": "server1",
    "mail.account.account2.server": "server2",
    "mail.identity.id1.fullName": "fetch_all",
    "mail.identity.id1.useremail": "fetch_all@example.invalid",
    "mail.identity.id1.valid": True,
    "mail.server.server1.type": "pop3",
    "mail.server.server1.name": "fetch_all",
    "mail.server.server1.socketType": 0,          # no TLS
    "mail.server.server1.authMethod": 3,          # normal password
    "mail.server.server1.login_at_startup": True,
    "mail.server.server1.check_new_mail": False,  # one session only: at start-up
    "mail.server.server1.download_on_biff": True,  # that check downloads
    "mail.server.server1.leave_on_server": True,
    "mail.server.server1.delete_mail_left_on_server": False,
    "mail.server.server1.headers_only": False,
    "mail.server.server1.limit_offline_message_size": False,
    "mail.server.server1.storeContractID": "@mozilla.org/msgstore/berkeleystore;1",
    "mail.server.server2.type": "none",
    "mail.server.server2.hostname": "Local Folders",
    "mail.server.server2.userName": "nobody",
    "mail.server.server2.name": "Local Folders",
    "mail.server.server2.storeContractID": "@mozilla.org/msgstore/berkeleystore;1",
    "mail.serverDefaultStoreContractID": "@mozilla.org/msgstore/berkeleystore;1",
    # no first-run or notification UI
    "mail.shell.checkDefaultClient": False,
    "mailnews.start_page.enabled": False,
    "mail.provider.enabled": False,
    "mail.rights.version": 1,
    "mail.biff.show_alert": False,
    "mail.biff.play_sound": False,
    "mail.biff.use_system_alert": False,
    "mail.inappnotifications.enabled": False,
    "mail.cloud_files.enabled": False,
    "mailnews.auto_config.fetchFromISP.enabled": False,
    "mailnews.auto_config.guess.enabled": False,
    "toolkit.startup.max_resumed_crashes": -1,
    "browser.shell.checkDefaultBrowser": False,
    "browser.aboutConfig.showWarning": False,
    # nothing to anywhere but the account's server
    "app.update.enabled": False,
    "app.update.auto": False,
    "app.update.checkInstallTime": False,
    "app.normandy.enabled": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.blocklist.enabled": False,
    "extensions.systemAddon.update.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
    "toolkit.telemetry.server": "",
    "toolkit.telemetry.archive.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.provider.google4.updateURL": "",
    "browser.safebrowsing.provider.google.updateURL": "",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.predictor.enabled": False,
    "network.trr.mode": 5,
    "network.manage-offline-status": False,
    "network.proxy.type": 1,                      # web traffic to a closed local port
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": 9,
    "network.proxy.socks": "127.0.0.1",
    "network.proxy.socks_port": 9,
    "network.proxy.socks_remote_dns": True,
    "network.proxy.failover_direct": False,
    "services.settings.server": "http://127.0.0.1:9/v1",  # with MOZ_REMOTE_SETTINGS_DEVTOOLS
    "dom.push.enabled": False,
    "dom.push.connection.enabled": False,
    "media.gmp-provider.enabled": False,
    "media.gmp-manager.url": "http://127.0.0.1:9/",
    "network.http.speculative-parallel-limit": 0,
    "app.shield.optoutstudies.enabled": False,
    "security.OCSP.enabled": 0,
    "security.remote_settings.crlite_filters.enabled": False,
    "geo.enabled": False,
    "browser.region.update.enabled": False,
    "browser.region.network.url": "",
    "messaging-system.rsexperimentloader.enabled": False,
    "calendar.timezone.useSystemTimezone": True,
    "mail.spam.version": 1,
    "mailnews.ui.junk.manualMarkAsJunkMarksRead": False,
}


def js(v):
    return json.dumps(v)


# the account's socketType: how the connection is secured
PLAIN, STARTTLS, TLS = 0, 2, 3


def make(prof, host, port, user, password, log, socket_type=PLAIN):
    os.makedirs(prof, exist_ok=True)
    mail = os.path.join(prof, "Mail", "fetch_all")
    local = os.path.join(prof, "Mail", "Local Folders")
    os.makedirs(mail, exist_ok=True)
    os.makedirs(local, exist_ok=True)
    prefs = dict(PREFS)
    prefs.update({
        "mail.server.server1.hostname": host,
        "mail.server.server1.port": port,
        "mail.server.server1.socketType": socket_type,
        "mail.server.server1.userName": user,
        "mail.server.server1.directory": mail,
        "mail.server.server1.directory-rel": "[ProfD]Mail/fetch_all",
        "mail.server.server2.directory": local,
        "mail.server.server2.directory-rel": "[ProfD]Mail/Local Folders",
    })
    with open(os.path.join(prof, "user.js"), "w") as f:
        for k, v in prefs.items():
            f.write("user_pref(%s, %s);\n" % (js(k), js(v)))
    # the password store: NSS work in a child with Thunderbird's own libraries
    env = dict(os.environ, LD_LIBRARY_PATH=TB_LIB)
    r = subprocess.run([sys.executable, os.path.abspath(__file__), "encrypt", prof],
                       input=json.dumps([user, password]).encode(), env=env,
                       capture_output=True, timeout=60)
    with open(log, "ab") as f:
        f.write(r.stderr)
    if r.returncode != 0:
        raise RuntimeError("tb_profile: NSS encryption failed: %r" % r.stderr[-300:])
    enc_user, enc_pass = json.loads(r.stdout)
    now = int(time.time() * 1000)
    origin = "mailbox://" + host       # what Thunderbird's POP3 code looks up
    logins = {"nextId": 2, "logins": [{
        "id": 1, "hostname": origin, "httpRealm": origin, "formSubmitURL": None,
        "usernameField": "", "passwordField": "",
        "encryptedUsername": enc_user, "encryptedPassword": enc_pass,
        "guid": "{%s}" % uuid.uuid4(), "encType": 1, "timeCreated": now,
        "timeLastUsed": now, "timePasswordChanged": now, "timesUsed": 1}],
        "potentiallyVulnerablePasswords": [], "dismissedBreachAlertsByLoginGUID": {},
        "version": 3}
    with open(os.path.join(prof, "logins.json"), "w") as f:
        json.dump(logins, f)
    return os.path.join(mail, "Inbox")


IMAP_PREFS = {
    "mail.server.server1.type": "imap",
    "mail.server.server1.name": "sync",
    "mail.server.server1.check_new_mail": True,
    "mail.server.server1.check_time": 1,
    "mail.server.server1.check_all_folders_for_new": True,
    "mail.server.server1.using_subscription": False,  # every folder the server lists
    "mail.server.server1.offline_download": True,     # new folders are kept for offline use
    "mail.server.server1.autosync_offline_stores": True,
    "mail.server.server1.autosync_max_age_days": -1,
    "mail.server.server1.cleanup_inbox_on_exit": False,
    "mail.server.server1.empty_trash_on_exit": False,
    "mail.imap.use_status_for_biff": False,
    "mail.autosync.max_age_days": -1,
    "mail.check_all_imap_folders_for_new": True,
    "mail.server.default.offline_download": True,
}


def make_imap(prof, host, port, user, password, log, socket_type=PLAIN):
    """The same profile with an IMAP account in place of the POP3 one; returns the folder of the
    account's offline stores (an mbox file per folder, NAME.sbd beside it for its sub-folders)."""
    make(prof, host, port, user, password, log)
    mail = os.path.join(prof, "ImapMail", host)
    os.makedirs(mail, exist_ok=True)
    prefs = dict(PREFS)
    prefs.update(IMAP_PREFS)
    prefs.update({
        "mail.server.server1.hostname": host,
        "mail.server.server1.port": port,
        "mail.server.server1.socketType": socket_type,
        "mail.server.server1.userName": user,
        "mail.server.server1.directory": mail,
        "mail.server.server1.directory-rel": "[ProfD]ImapMail/" + host,
        "mail.server.server2.directory": os.path.join(prof, "Mail", "Local Folders"),
        "mail.server.server2.directory-rel": "[ProfD]Mail/Local Folders",
    })
    for key in ("mail.server.server1.leave_on_server", "mail.server.server1.delete_mail_left_on_server",
                "mail.server.server1.headers_only", "mail.server.server1.download_on_biff"):
        prefs.pop(key)
    with open(os.path.join(prof, "user.js"), "w") as f:
        for k, v in prefs.items():
            f.write("user_pref(%s, %s);\n" % (js(k), js(v)))
    logins_path = os.path.join(prof, "logins.json")
    with open(logins_path) as f:
        logins = json.load(f)
    origin = "imap://" + host            # what Thunderbird's IMAP code looks up
    logins["logins"][0].update(hostname=origin, httpRealm=origin)
    with open(logins_path, "w") as f:
        json.dump(logins, f)
    return mail


def trust_certificate(prof, host, port, certificate_pem):
    """A permanent exception for the certificate (a PEM file) at host:port in the profile's
    cert_override.txt: the certificate's SHA-256 fingerprint in Thunderbird's notation."""
    with open(certificate_pem) as f:
        der = ssl.PEM_cert_to_DER_cert(f.read())
    digest = hashlib.sha256(der).hexdigest().upper()
    fingerprint = ":".join(digest[i:i + 2] for i in range(0, len(digest), 2))
    with open(os.path.join(prof, "cert_override.txt"), "a") as f:
        f.write("%s:%d:\tOID.2.16.840.1.101.3.4.2.1\t%s\t\n" % (host, port, fingerprint))


class SECItem(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("len", ctypes.c_uint)]


def encrypt(prof, texts):
    """key4.db (created if missing, empty primary password) and the base64
    PK11SDR_Encrypt of each text."""
    for name in ("libnssutil3.so", "libnss3.so"):
        lib = ctypes.CDLL(os.path.join(TB_LIB, name), mode=ctypes.RTLD_GLOBAL)
    lib.NSS_Initialize.argtypes = [ctypes.c_char_p] * 4 + [ctypes.c_uint32]
    if lib.NSS_Initialize(("sql:" + prof).encode(), b"", b"", b"secmod.db", 0) != 0:
        raise SystemExit("NSS_Initialize failed")
    lib.PK11_GetInternalKeySlot.restype = ctypes.c_void_p
    slot = ctypes.c_void_p(lib.PK11_GetInternalKeySlot())
    lib.PK11_NeedUserInit.argtypes = [ctypes.c_void_p]
    if lib.PK11_NeedUserInit(slot):
        lib.PK11_InitPin.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
        if lib.PK11_InitPin(slot, None, b"") != 0:
            raise SystemExit("PK11_InitPin failed")
    out = []
    lib.PK11SDR_Encrypt.argtypes = [ctypes.POINTER(SECItem)] * 3 + [ctypes.c_void_p]
    for t in texts:
        raw = t.encode("utf-8")
        buf = (ctypes.c_ubyte * len(raw)).from_buffer_copy(raw)
        keyid, data, res = SECItem(0, None, 0), SECItem(0, buf, len(raw)), SECItem(0, None, 0)
        if lib.PK11SDR_Encrypt(ctypes.byref(keyid), ctypes.byref(data), ctypes.byref(res), None) != 0:
            raise SystemExit("PK11SDR_Encrypt failed")
        out.append(base64.b64encode(ctypes.string_at(res.data, res.len)).decode())
    lib.NSS_Shutdown()
    return out


if __name__ == "__main__" and sys.argv[1:2] == ["encrypt"]:
    print(json.dumps(encrypt(sys.argv[2], json.loads(sys.stdin.read()))))

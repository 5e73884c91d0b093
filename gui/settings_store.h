#pragma once
// The window's choices kept between runs with QSettings, in the desktop's usual place
// ($XDG_CONFIG_HOME/mailferry/mailferry.conf, ~/.config when unset): the folder, the file type,
// the search and stop options, the user name, the port, "Only this computer", whether IMAP is
// served and on which port, the TLS choices, and the window's size and place. The password never goes there:
// anyone who reads the file would have it.
// Window thread only, all of them.

#include <QSettings>

#include <memory>

class TForm2;

namespace app {

std::unique_ptr<QSettings> UserSettings();

// Missing or unusable values leave the window's own.
void LoadWindowSettings(const QSettings& settings, TForm2& window);
void SaveWindowSettings(QSettings& settings, const TForm2& window);

}  // namespace app

#pragma once
// The language of the window, its dialogs and the set-up help: German, French or Spanish when the
// locale asks for one of them, else English as the texts are written. Qt's own texts (the standard
// buttons) come from the toolkit's catalogues in the same language. The protocol texts and the log
// stay English whatever is chosen.

#include <QLocale>

namespace app {

// Window thread, before the window is made. Replaces the translations installed before, if any,
// with those for locale's language; returns the locale the interface now speaks (en_US for
// English).
QLocale InstallInterfaceLanguage(const QLocale& locale);

// Any thread, once the language is installed: the locale numbers and sizes are written in.
QLocale InterfaceLocale();

}  // namespace app

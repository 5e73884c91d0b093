#pragma once
// Help > About: the program, its version, its licence and the libraries it is built on.
// Window thread only.

#include <QString>

class QWidget;

namespace app {

// The box's text (rich text) for this version.
QString AboutText(const QString& version);
void ShowAbout(QWidget* parent);

}  // namespace app

#pragma once
// The bridge account the tests type into the window and log in with. Unlike the window's
// preset user name, so that a login proves the typed account is the one served.

#include <QString>

namespace testsupport {

inline const QString kUser = QStringLiteral("importer");
inline const QString kPassword = QStringLiteral("s3cret-Pa55");

}  // namespace testsupport

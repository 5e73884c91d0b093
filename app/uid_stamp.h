#pragma once
// The clock stamp in UIDL's unique-ids: year, month, day, the month again without a leading zero,
// hour, minute, second, "-", milliseconds ("202403053140709-045" on 5 March 2024 at 14:07:09.045).
// Any thread.

#include <QDateTime>
#include <string>

namespace app {

std::string UidStamp(const QDateTime& localTime);

}  // namespace app

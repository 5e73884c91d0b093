#include "app/uid_stamp.h"

namespace app {

std::string UidStamp(const QDateTime& localTime)
{
    return localTime.toString(QStringLiteral("yyyyMMddMhhmmss-zzz")).toStdString();
}

}  // namespace app

/*
 * Hands the wait to Qt, which processes events between checks of done().
 */
#include "tests/support/wait_until.h"

#include <QtTest>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    return QTest::qWaitFor(done, static_cast<int>(limit.count()));
}

}  // namespace testsupport

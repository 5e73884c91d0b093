/*
 * Hands out the application object that is already running, or makes one on first use and owns it
 * until it is destroyed.
 */
#include "tests/support/application.h"

#include <QApplication>

#include <memory>

namespace testsupport {
namespace {

std::unique_ptr<QApplication>& Instance()
{
    static std::unique_ptr<QApplication> application;
    return application;
}

}  // namespace

QApplication& Application()
{
    if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance())) return *running;
    // Static, because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "mailferry-tests";
    static char* argv[] = {name, nullptr};
    Instance() = std::make_unique<QApplication>(argc, argv);
    return *Instance();
}

void DestroyApplication() { Instance().reset(); }

}  // namespace testsupport

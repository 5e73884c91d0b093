/*
 * Holds one QApplication, created by the first Application() call and kept until
 * DestroyApplication().
 */
#include "tests/robustness/application.h"

#include <QApplication>

#include <memory>

namespace robustness {
namespace {

std::unique_ptr<QApplication>& Instance()
{
    static std::unique_ptr<QApplication> application;
    return application;
}

}  // namespace

QApplication& Application()
{
    // QApplication keeps referring to argc and argv after construction, so they must outlive this
    // call.
    static int argc = 1;
    static char name[] = "mailferry-robustness";
    static char* argv[] = {name, nullptr};
    if (!Instance()) Instance() = std::make_unique<QApplication>(argc, argv);
    return *Instance();
}

void DestroyApplication() { Instance().reset(); }

}  // namespace robustness

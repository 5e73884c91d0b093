// The process entry: the application, the one window, and its event loop.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "base/open_file_limit.h"

namespace {

bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// Without a display the toolkit would abort with a long message; one plain line says more.
bool HasDesktopSession()
{
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv)
{
    // Every client holds a descriptor: the desktop's usual soft limit of 1024 is too few.
    base::RaiseOpenFileLimit();
    if (!HasDesktopSession()) {
        std::fputs("mailferry needs a desktop session; run it inside one, or as: "
                   "xvfb-run build/app/mailferry\n",
                   stderr);
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    TForm2 Form2;
    Form2.show();
    return application.exec();
}

// The process entry: the command line, then the application, the one window, and its event loop;
// or, for `mailferry serve`, an application without widgets that serves a folder.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>

#include "base/glib_allocator.h"
#include "base/open_file_limit.h"
#include "bridge/version.h"
#include "cli/command_line.h"
#include "cli/headless_bridge.h"
#include "gui/interface_language.h"
#include "gui/main_window.h"
#include "gui/settings_store.h"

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

// Read inside an application object without widgets, so that --help and --version need no display.
app::CommandLine ReadCommandLine(int& argc, char** argv)
{
    const QCoreApplication reader(argc, argv);
    return app::ReadCommandLine(QCoreApplication::arguments());
}

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Every rendered size of the icon, so that the title bar and the task switcher each get a sharp
// one.
QIcon WindowIcon()
{
    QIcon icon;
    const QDir images(QStringLiteral(":/icons"));
    for (const QString& name : images.entryList(QDir::Files)) icon.addFile(images.filePath(name));
    return icon;
}

int OpenWindow(int& argc, char** argv, const QString& folder)
{
    // Every client holds a descriptor: the desktop's usual soft limit of 1024 is too few.
    base::RaiseOpenFileLimit();
    if (!HasDesktopSession()) {
        std::fputs(
            "mailferry needs a desktop session; without one, serve a folder with: "
            "mailferry serve FOLDER (see mailferry serve --help)\n",
            stderr);
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QLatin1String(app::kVersion));
    QApplication::setWindowIcon(WindowIcon());
    app::InstallInterfaceLanguage(QLocale::system());
    TForm2 Form2;
    Form2.RememberSettings(app::UserSettings());
    if (!folder.isEmpty()) Form2.edtSourceDir->setText(folder);
    Form2.show();
    return application.exec();
}

// No widget is made and no display is needed: Qt Core alone.
int ServeWithoutWindow(int& argc, char** argv, const app::ServeOptions& options)
{
    base::RaiseOpenFileLimit();
    const QCoreApplication application(argc, argv);
    try {
        return app::ServeWithoutWindow(options);
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("mailferry: %1\n").arg(QString::fromUtf8(error.what())));
        return EXIT_FAILURE;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    base::RestartWithSystemAllocatorForGLib(argv);
    const app::CommandLine commandLine = ReadCommandLine(argc, argv);
    switch (commandLine.action) {
        case app::CommandLine::Action::PrintUsage:
        case app::CommandLine::Action::PrintVersion:
            Print(stdout, commandLine.text);
            return EXIT_SUCCESS;
        case app::CommandLine::Action::Refuse:
            Print(stderr, commandLine.text);
            return app::kUsageError;
        case app::CommandLine::Action::Serve:
            return ServeWithoutWindow(argc, argv, commandLine.serve);
        case app::CommandLine::Action::OpenWindow:
            break;
    }
    return OpenWindow(argc, argv, commandLine.folder);
}

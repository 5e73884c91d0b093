/*
 * Swaps the application's translators for those of a requested locale and remembers which locale
 * took effect. InstallInterfaceLanguage takes out the previous pair, loads the program's catalogue
 * and, only if that succeeds, Qt's own; without a program catalogue the interface is in US
 * English. InterfaceLocale reads the result under the same mutex, so it waits out a change in
 * progress.
 */
#include "app/interface_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace app {
namespace {

// The program's catalogues, built into it from translations/.
constexpr const char* kProgramCatalogues = ":/i18n";

struct Installed {
    std::mutex mutex;
    QLocale locale{QLocale::English, QLocale::UnitedStates};
    std::array<std::unique_ptr<QTranslator>, 2> translators;  // the program's, then Qt's
};

Installed& Current()
{
    static Installed installed;
    return installed;
}

bool HasProgramCatalogue(const QLocale& locale)
{
    static const std::array kTranslated = {QLocale::German, QLocale::French, QLocale::Spanish};
    return std::find(kTranslated.begin(), kTranslated.end(), locale.language()) !=
           kTranslated.end();
}

// Null when no catalogue loads, and then nothing was installed. The application keeps only a
// pointer, so the caller must hold the result while it is installed.
std::unique_ptr<QTranslator> Loaded(const QLocale& locale, const QString& name,
                                    const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder)) return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace

QLocale InstallInterfaceLanguage(const QLocale& locale)
{
    Installed& installed = Current();
    const std::lock_guard lock(installed.mutex);
    for (auto& translator : installed.translators) {
        if (translator) QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    installed.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    if (!HasProgramCatalogue(locale)) return installed.locale;
    installed.translators[0] =
        Loaded(locale, QStringLiteral("mailferry"), QLatin1String(kProgramCatalogues));
    if (!installed.translators[0]) return installed.locale;
    // Qt's catalogue may be missing: the slot then stays null and the locale still counts as
    // installed.
    installed.translators[1] = Loaded(locale, QStringLiteral("qtbase"),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    installed.locale = locale;
    return installed.locale;
}

QLocale InterfaceLocale()
{
    Installed& installed = Current();
    const std::lock_guard lock(installed.mutex);
    return installed.locale;
}

}  // namespace app

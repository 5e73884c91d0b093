#include "gui/interface_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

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
    // The locale's languages in its order of preference (LANGUAGE's list first); English, as the
    // texts are written, where the program has no catalogue for any of them.
    installed.translators[0] =
        Loaded(locale, QStringLiteral("mailferry"), QLatin1String(kProgramCatalogues));
    if (!installed.translators[0]) return installed.locale;
    installed.translators[1] =
        Loaded(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Numbers as the region writes them when it speaks the catalogue's language.
    const QLocale catalogue(installed.translators[0]->language());
    installed.locale = locale.language() == catalogue.language() ? locale : catalogue;
    return installed.locale;
}

QLocale InterfaceLocale()
{
    Installed& installed = Current();
    const std::lock_guard lock(installed.mutex);
    return installed.locale;
}

}  // namespace app

#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace trelo::ui {

bool InstallQtGermanTranslations() {
    // One file, mapped rather than read: qtbase_de alone holds every text
    // that the widgets in use show, and loading it costs no visible time.
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return QCoreApplication::installTranslator(translator.release());
}

}  // namespace trelo::ui

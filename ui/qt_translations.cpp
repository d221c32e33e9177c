#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace trelo::ui {

bool InstallQtGermanTranslations() {
    // One file, mapped rather than read: qtbase_de alone holds every text
    // that the widgets in use show, and loading it costs no visible time.
    // Where Qt is installed, they lie in its translations folder; the Windows
    // build carries them inside the program.
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    const QString folders[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral(":/translations")};
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_de"), folder)) {
            return QCoreApplication::installTranslator(translator.release());
        }
    }
    return false;
}

}  // namespace trelo::ui

// The program's entry: the application, then the main window, then the splash
// window, whose timer starts as it is created, then the event loop. The main
// window's show event opens the splash before the main window comes on screen.
#include <cxxabi.h>

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "app/display_platform.h"
#include "app/unit1.h"
#include "ui/error_box.h"
#include "trelo/version.h"
#include "ui/haupt.h"
#include "ui/qt_translations.h"

namespace {

QString ClassName(const std::exception& error) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : typeid(error).name());
}

// The last-resort report of a failed start: no window of the program is shown.
void ShowFatalError(const std::exception& error) {
    const QString message = QString::fromUtf8(error.what());
    const QString text = QStringLiteral("Exception %1 in Modul %2 bei %3.\n%4\n")
                             .arg(ClassName(error), QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                                  QStringLiteral("%1").arg(reinterpret_cast<quintptr>(&error), 16, 16, QChar(u'0')).toUpper(),
                                  trelo::ui::ErrorBoxText(message));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Anwendungsfehler"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (const char* size : {"32", "64"}) icon.addFile(QStringLiteral(":/trelo/icon-%1.png").arg(QLatin1String(size)));
    return icon;
}

// Reports an error that escapes an event handler and goes on, so that no
// exception ever unwinds through Qt's event dispatch.
class Application : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            trelo::ui::ShowApplicationError(QString::fromUtf8(error.what()));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    trelo::app::ChooseDisplayPlatform(argc, argv);
    Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("trelo"));
    QApplication::setApplicationVersion(QStringLiteral(TRELO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.trelo.Trelo"));
    QApplication::setWindowIcon(ApplicationIcon());
    // The window is German, so Qt's own texts are too, whatever the locale.
    if (!trelo::ui::InstallQtGermanTranslations()) {
        qWarning("trelo: Qt's German translations (qtbase_de.qm) are missing; Qt's own texts stay English");
    }

    // The splash comes first and is put on screen before the main window is
    // built: building the main window's fields loads the system's fonts,
    // which would otherwise hold the splash up. The main window's show event
    // then opens it modally.
    std::unique_ptr<trelo::app::TForm1> splash;
    std::unique_ptr<trelo::ui::TF_haupt> mainWindow;
    try {
        splash = std::make_unique<trelo::app::TForm1>();
        trelo::app::Form1 = splash.get();
        splash->PutOnScreen();
        mainWindow = std::make_unique<trelo::ui::TF_haupt>();
        trelo::ui::F_haupt = mainWindow.get();
        mainWindow->setSplash(splash.get());
    } catch (const std::exception& error) {
        if (splash) splash->hide();
        ShowFatalError(error);
        return 1;
    }
    mainWindow->show();
    return QApplication::exec();
}

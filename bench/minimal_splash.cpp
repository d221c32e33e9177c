// The yardstick: a Qt 6 program that shows a modal dialog with a JPEG and
// nothing else. It ends when the dialog is closed.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPixmap>

#include "trelo/version.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral(TRELO_SPLASH_CAPTION));
    dialog.setFixedSize(569, 417);
    auto* picture = new QLabel(&dialog);
    picture->setPixmap(QPixmap(QStringLiteral(":/trelo/splash.jpg")));
    picture->setGeometry(1, 1, 567, 415);
    return dialog.exec() == QDialog::Rejected ? 0 : 0;
}

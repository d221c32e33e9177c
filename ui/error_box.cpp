#include "ui/error_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "ui/frame_extents.h"

namespace trelo::ui {

namespace {

// A message box whose outer frame, title bar included, is centred on its
// parent's outer frame and kept on the parent's screen. Qt centres a dialog
// by the frame that it guesses from other windows and places it before the
// box knows its size, which under a window manager left the box at the
// screen's corner.
class CentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        // The box has its final size once its own show event has run; it is
        // not mapped yet, so the window manager is asked for its frame.
        QMessageBox::showEvent(event);
        const QWidget* parent = parentWidget();
        if (!parent || centred_ || !windowHandle()) return;
        centred_ = true;
        const QMargins frame = RequestFrameExtents(*windowHandle()).value_or(QMargins());
        const QSize outer = size().grownBy(frame);
        QPoint topLeft = parent->frameGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2);
        if (const QScreen* screen = parent->screen()) {
            const QRect area = screen->availableGeometry();
            topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - outer.width())));
            topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - outer.height())));
        }
        // A position given now is the client area's.
        move(topLeft + QPoint(frame.left(), frame.top()));
    }

private:
    bool centred_ = false;
};

}  // namespace

QString ApplicationTitle() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (const auto dot = name.indexOf(u'.'); dot >= 0) name.truncate(dot);
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') return message + u'.';
    return message;
}

void ShowApplicationError(const QString& message, QWidget* parent) {
    CentredMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message), QMessageBox::Ok,
                          parent ? parent : QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace trelo::ui

#include "app/unit1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <stdexcept>

#include "trelo/version.h"
#include "ui/designed_metrics.h"
#include "ui/frame_extents.h"
#include "ui/raised_panel.h"

namespace trelo::app {

namespace {

constexpr int kClientWidth = 569;
constexpr int kClientHeight = 417;
constexpr int kIntervalMilliseconds = 3000;
constexpr int kDrawnWithinMilliseconds = 500;

}  // namespace

bool StartSystemTimer(QTimer& timer) {
    timer.start();
    return timer.isActive();
}

TForm1::TForm1(TimerStart startTimer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(TRELO_SPLASH_CAPTION));
    setModal(true);
    // The picture is drawn at its natural size whatever the scale, so that
    // more or less of it shows.
    const double scale = ui::LayoutScale(logicalDpiY());
    setFixedSize(ui::Scaled(kClientWidth, scale), ui::Scaled(kClientHeight, scale));

    Panel2 = ui::CreateRaisedPanel(this);

    // The picture at its natural size from the top-left corner, clipped to the
    // panel's inside: neither scaled nor centred.
    Image1 = new QLabel(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/trelo/splash.jpg")));
    Image1->setGeometry(1, 1, width() - 2, height() - 2);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kIntervalMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    if (!startTimer(*Timer1)) throw TimerError();
}

void TForm1::Timer1Timer() { close(); }

void TForm1::PutOnScreen() {
    show();
    // The first expose draws the picture. A window system that never exposes
    // the window (it may be minimised) is not waited for long.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < kDrawnWithinMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // The splash has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    // Centred on the primary screen the first time by its outer size, title
    // bar and border included, never off the screen's top-left edge. The
    // window exists but is not mapped yet, so the window manager is asked
    // now how wide its frame will be.
    if (!centred_) {
        centred_ = true;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && windowHandle()) {
            const QMargins frame = ui::RequestFrameExtents(*windowHandle()).value_or(QMargins());
            const QSize outer = size().grownBy(frame);
            const QRect area = screen->geometry();
            // A position given now is the client area's, and the window
            // manager keeps the client area where it is asked to be.
            move(area.left() + std::max(0, (area.width() - outer.width()) / 2) + frame.left(),
                 area.top() + std::max(0, (area.height() - outer.height()) / 2) + frame.top());
        }
    }
    QDialog::showEvent(event);
}

}  // namespace trelo::app

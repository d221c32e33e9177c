// The splash window: a credits picture shown modally for three seconds before
// the main window comes up.
#pragma once

#include <QDialog>

#include <stdexcept>

class QFrame;
class QLabel;
class QTimer;

namespace trelo::app {

// Starts a timer; returns whether the system gave it.
using TimerStart = bool (*)(QTimer& timer);

// QTimer::start, which the system may refuse.
[[nodiscard]] bool StartSystemTimer(QTimer& timer);

class TForm1 : public QDialog {
    Q_OBJECT
public:
    // Starts the three-second timer at once, through `startTimer`: the
    // splash's time counts from its creation, not from its coming into view.
    // Throws TimerError when the timer cannot be started.
    explicit TForm1(TimerStart startTimer = StartSystemTimer, QWidget* parent = nullptr);

    // Shows the splash and waits until it is drawn on screen, without taking
    // the user's input, which waits for the modal loop that follows.
    void PutOnScreen();

public slots:
    // Asks the splash to close; later ticks find it closed and change nothing.
    void Timer1Timer();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The controls, under their designed names (also their object names).
    QFrame* Panel2;
    QLabel* Image1;
    QTimer* Timer1;

    bool centred_ = false;
};

// The system refused the splash window's timer.
class TimerError : public std::runtime_error {
public:
    TimerError() : std::runtime_error("Nicht genügend Timer verfügbar") {}
};

}  // namespace trelo::app

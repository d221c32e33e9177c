// The splash window: a credits picture shown modally for three seconds before
// the main window comes up.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QTimer;

namespace trelo::app {

class TForm1 : public QDialog {
    Q_OBJECT
public:
    // Starts the three-second timer at once: the splash's time counts from
    // its creation, not from its coming into view. Throws TimerError when the
    // timer cannot be started.
    explicit TForm1(QWidget* parent = nullptr);

    QFrame* Panel2;
    QLabel* Image1;
    QTimer* Timer1;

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
    bool centred_ = false;
};

// The system refused the splash window's timer.
class TimerError : public std::runtime_error {
public:
    TimerError() : std::runtime_error("Nicht genügend Timer verfügbar") {}
};

// The one splash window of the program.
extern TForm1* Form1;

}  // namespace trelo::app

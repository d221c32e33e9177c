// A spinner of two arrow buttons that keeps its own value within a range and
// writes it as decimal digits into the edit field it is attached to. The field
// stays free text: a spin box could not hold "abc", "-1" or "$10".
//
// It is no tab stop and a click leaves the focus where it was, but the window
// may give it the focus (arrow keys on a neighbouring button do); it then
// shows a focus frame and steps with Up and Down.
#pragma once

#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QToolButton;

namespace trelo::ui {

class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit* associate, int minimum, int maximum, int position, QWidget* parent = nullptr);

    // One arrow press: moves the value by `delta` within the range, without
    // wrapping, and writes it into the field. A width typed into the field
    // (decimal, or hexadecimal as $10 or 0x10) counts as the value, held
    // within the range.
    void stepBy(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* associate_;
    QToolButton* up_;
    QToolButton* down_;
    QWidget* focusFrame_;
    int minimum_;
    int maximum_;
    int position_;
};

}  // namespace trelo::ui

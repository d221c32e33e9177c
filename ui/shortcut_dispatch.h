// Offers every key press of the program to the main window's hidden edit menu
// before the focused control sees it.
//
// Qt's own shortcuts would not do: a focused QLineEdit claims Ctrl+C, Ctrl+V,
// Ctrl+X and Ctrl+Z first, and a modal window such as the splash blocks the
// main window's shortcuts. So this filter, installed on the application, takes
// any key press whose combination matches a menu item, runs the item and
// withholds the key from the control. The same keys with another modifier
// (Ctrl+Shift+C) match nothing and reach the control as usual.
#pragma once

#include <QObject>

namespace trelo::ui {

class TF_haupt;

class ShortcutDispatch : public QObject {
    Q_OBJECT
public:
    explicit ShortcutDispatch(TF_haupt* mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TF_haupt* mainWindow_;
};

}  // namespace trelo::ui

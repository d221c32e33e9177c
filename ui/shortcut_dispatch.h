// Offers every key press of the program to the main window's hidden edit menu
// before the focused control sees it.
//
// Qt's own shortcuts would not do: a focused QLineEdit claims Ctrl+C, Ctrl+V,
// Ctrl+X and Ctrl+Z first, and a modal window such as the splash blocks the
// main window's shortcuts. So this filter, installed on the application, takes
// any key press whose combination matches a menu item, triggers the item and
// withholds the key from the control. The same keys with another modifier
// (Ctrl+Shift+C) match nothing and reach the control as usual.
//
// A character typed with Alt held is a menu access key, never text: the menu
// has no visible item, so such a key opens nothing and is withheld as well.
#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

namespace trelo::ui {

class ShortcutDispatch : public QObject {
    Q_OBJECT
public:
    // `menu` is the menu whose items carry the shortcuts; `mainWindow` is the
    // window that holds it, whose shortcuts reach it from the program's other
    // windows too as long as it is enabled.
    ShortcutDispatch(QMenu* menu, QWidget* mainWindow);

    // The menu whose items carry the shortcuts.
    [[nodiscard]] QMenu* menu() const;

    // The first item of the menu, depth first in menu order (each item before
    // its sub-items), whose shortcut is `keys`, with the items above it: the
    // top item first, the found item last. Empty when none has it. Neither
    // Visible nor Enabled hides an item from the search.
    [[nodiscard]] QList<QAction*> FindShortCut(QKeyCombination keys) const;

    // Triggers the item found for `keys` after each item above it, stopping at
    // the first disabled one. Returns whether an item was found: the key is
    // then taken, whether or not an item did anything.
    bool DispatchShortCut(QKeyCombination keys) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QMenu> menu_;
    QPointer<QWidget> mainWindow_;
};

}  // namespace trelo::ui

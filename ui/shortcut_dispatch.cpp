#include "ui/shortcut_dispatch.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

namespace trelo::ui {

namespace {

// Appends to `path` the way down to the first item under `items` whose
// shortcut is `wanted`; returns whether there is one.
bool FindDepthFirst(const QList<QAction*>& items, const QKeySequence& wanted, QList<QAction*>& path) {
    for (QAction* item : items) {
        if (item->isSeparator()) continue;
        path.append(item);
        if (item->shortcut() == wanted) return true;
        if (const QMenu* sub = item->menu(); sub && FindDepthFirst(sub->actions(), wanted, path)) return true;
        path.removeLast();
    }
    return false;
}

// A key that would type a character while Alt is held. AltGr is no Alt here:
// the X11 backend reports it as a group switch, and so does the Windows
// backend with its "altgr" option, which the program sets.
bool TypesWithAlt(const QKeyEvent& key) {
    if (!(key.modifiers() & Qt::AltModifier)) return false;
    const QString text = key.text();
    return !text.isEmpty() && text.front().isPrint();
}

}  // namespace

ShortcutDispatch::ShortcutDispatch(QMenu* menu, QWidget* mainWindow)
    : QObject(mainWindow), menu_(menu), mainWindow_(mainWindow) {}

QMenu* ShortcutDispatch::menu() const { return menu_; }

QList<QAction*> ShortcutDispatch::FindShortCut(QKeyCombination keys) const {
    QList<QAction*> path;
    if (menu_) FindDepthFirst(menu_->actions(), QKeySequence(keys), path);
    return path;
}

bool ShortcutDispatch::DispatchShortCut(QKeyCombination keys) const {
    const QList<QAction*> path = FindShortCut(keys);
    for (QAction* item : path) {
        if (!item->isEnabled()) break;
        item->trigger();
    }
    return !path.isEmpty();
}

bool ShortcutDispatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !mainWindow_) return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    // A popup (an edit field's context menu) runs its own keys, and while an
    // error box is open the other windows take no input.
    if (window->windowType() == Qt::Popup || qobject_cast<const QMessageBox*>(window)) return false;
    if (window != mainWindow_ && !mainWindow_->isEnabled()) return false;

    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == 0 || key->key() == Qt::Key_unknown) return false;
    const auto modifiers =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (DispatchShortCut(QKeyCombination(modifiers, static_cast<Qt::Key>(key->key())))) return true;
    return TypesWithAlt(*key);
}

}  // namespace trelo::ui

#include "ui/shortcut_dispatch.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

#include "ui/haupt.h"

namespace trelo::ui {

ShortcutDispatch::ShortcutDispatch(TF_haupt* mainWindow) : QObject(mainWindow), mainWindow_(mainWindow) {}

bool ShortcutDispatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    // A popup (an edit field's context menu) runs its own keys, and while an
    // error box is open the other windows take no input.
    if (window->windowType() == Qt::Popup || qobject_cast<const QMessageBox*>(window)) return false;
    if (window != mainWindow_ && !mainWindow_->isEnabled()) return false;

    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == 0 || key->key() == Qt::Key_unknown) return false;
    const auto modifiers =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return mainWindow_->DispatchShortCut(QKeyCombination(modifiers, static_cast<Qt::Key>(key->key())));
}

}  // namespace trelo::ui

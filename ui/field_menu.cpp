/*
 * Builds a context menu from the field's state at the moment of the call: a read-only field gets
 * just Copy and Select All, an editable one the changing commands too. Every entry passes through
 * one local helper that sets its caption, icon, enabled state and handler. Nothing updates the
 * entries later, so each opening needs a newly built menu.
 */
#include "ui/field_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>

namespace trelo::ui {

namespace {

// A caption from Qt's own catalogue, with the standard key after a tab as
// Qt writes it.
QString Caption(const char* text, QKeySequence::StandardKey key = QKeySequence::UnknownKey) {
    QString caption = QCoreApplication::translate("QLineEdit", text);
    if (key != QKeySequence::UnknownKey && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)) {
        caption += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    }
    return caption;
}

}  // namespace

std::unique_ptr<QMenu> CreateFieldMenu(QLineEdit& field, std::function<void()> paste) {
    // The field is the menu's parent, yet the returned pointer owns it: the menu must be destroyed
    // before the field, or both would delete it.
    auto menu = std::make_unique<QMenu>(&field);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const bool editable = !field.isReadOnly();
    const bool selected = field.hasSelectedText();
    auto item = [&](const char* text, QKeySequence::StandardKey key, const char* icon, bool enabled,
                    std::function<void()> run) {
        QAction* action = menu->addAction(Caption(text, key));
        action->setObjectName(QString::fromLatin1(icon));
        if (const QIcon themed = QIcon::fromTheme(QString::fromLatin1(icon)); !themed.isNull()) action->setIcon(themed);
        action->setEnabled(enabled);
        // The field is the connection's context, so the handler is dropped when the field is
        // destroyed and its captured pointer is not used afterwards.
        QObject::connect(action, &QAction::triggered, &field, std::move(run));
    };
    QLineEdit* const target = &field;
    if (editable) {
        item("&Undo", QKeySequence::Undo, "edit-undo", field.isUndoAvailable(), [target] { target->undo(); });
        item("&Redo", QKeySequence::Redo, "edit-redo", field.isRedoAvailable(), [target] { target->redo(); });
        menu->addSeparator();
        item("Cu&t", QKeySequence::Cut, "edit-cut", selected, [target] { target->cut(); });
    }
    item("&Copy", QKeySequence::Copy, "edit-copy", selected, [target] { target->copy(); });
    if (editable) {
        item("&Paste", QKeySequence::Paste, "edit-paste", true, std::move(paste));
        item("Delete", QKeySequence::UnknownKey, "edit-delete", selected, [target] { target->del(); });
    }
    menu->addSeparator();
    // With "ab" selected in "abc", 2 differs from 3 and the entry is enabled. An empty field
    // compares 0 with 0.
    const bool allSelected = field.selectedText().size() == field.text().size();
    item("Select All", QKeySequence::SelectAll, "select-all", !field.text().isEmpty() && !allSelected,
         [target] { target->selectAll(); });
    return menu;
}

}  // namespace trelo::ui

// The main window's controls as the tests reach them: by their designed
// object names, since the window keeps its members private.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "ui/message_label.h"
#include "ui/up_down.h"

class HauptControls {
protected:
    // The window whose controls the accessors find; each test sets it when
    // it makes the window.
    QWidget* controlsWindow_ = nullptr;

    // The controls, found by their designed names.
    template <typename Control>
    Control* Find(const char* name) const {
        auto* found = controlsWindow_->findChild<Control*>(QString::fromLatin1(name));
        if (!found) qFatal("no control named %s", name);
        return found;
    }
    QFrame* Panel2() const { return Find<QFrame>("Panel2"); }
    QLabel* Label1() const { return Find<QLabel>("Label1"); }
    QLabel* Label2() const { return Find<QLabel>("Label2"); }
    QLabel* Label3() const { return Find<QLabel>("Label3"); }
    QLabel* Label4() const { return Find<QLabel>("Label4"); }
    QLabel* Label5() const { return Find<QLabel>("Label5"); }
    trelo::ui::MessageLabel* L_Meldung() const { return Find<trelo::ui::MessageLabel>("L_Meldung"); }
    QLineEdit* e_2() const { return Find<QLineEdit>("e_2"); }
    QLineEdit* e_3() const { return Find<QLineEdit>("e_3"); }
    QLineEdit* e_hex() const { return Find<QLineEdit>("e_hex"); }
    QLineEdit* Edit1() const { return Find<QLineEdit>("Edit1"); }
    trelo::ui::UpDown* UpDown1() const { return Find<trelo::ui::UpDown>("UpDown1"); }
    QPushButton* Button2() const { return Find<QPushButton>("Button2"); }
    QPushButton* Button3() const { return Find<QPushButton>("Button3"); }
};

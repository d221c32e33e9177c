// The main window: three notation fields that convert a group address between
// its notations when the user leaves one, the message label, the step width
// with its spinner, the "+" and "-" buttons, and a hidden edit menu that
// carries the copy and paste shortcuts.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "conversion/stepping.h"
#include "ui/clipboard.h"

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;

class QPushButton;

namespace trelo::ui {

class MessageLabel;
class UpDown;

class TF_haupt : public QWidget {
    Q_OBJECT
public:
    explicit TF_haupt(std::unique_ptr<Clipboard> clipboard = std::make_unique<SystemClipboard>(),
                      QWidget* parent = nullptr);
    ~TF_haupt() override;

    // The window that FormShow opens modally before this one comes on screen.
    void setSplash(QDialog* splash) noexcept { splash_ = splash; }

    // Evaluates an address text and writes what it yields into the three
    // notation fields and the message label, or changes nothing.
    void ShowEvaluation(const QString& text);

    [[nodiscard]] const QString& pastedText() const noexcept { return PastedText; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, under their designed names, which are also their object
    // names.
    QFrame* Panel2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    MessageLabel* L_Meldung;
    QLineEdit* e_2;
    QLineEdit* e_3;
    QLineEdit* e_hex;
    QLineEdit* Edit1;
    UpDown* UpDown1;
    QPushButton* Button2;
    QPushButton* Button3;

    // The hidden edit menu; never shown, it exists for its shortcuts.
    std::unique_ptr<QMenu> MainMenu1;
    QMenu* Bearbeiten1;
    QAction* Rckgngig1;
    QAction* WiederholenBefehl1;
    QAction* N3;
    QAction* Ausschneiden1;
    QAction* Kopieren1;
    QAction* Einfgen1;
    QAction* Inhalteeinfgen1;
    QAction* N2;
    QAction* Suchen1;
    QAction* Ersetzen1;
    QAction* Gehezu1;
    QAction* N1;
    QAction* Verknpfungen1;
    QAction* Objekt1;

    // The event handlers, under their designed names. Those that can fail are
    // connected through ReportingErrors, which shows the failure in the error box.
    void e_2Exit();
    void e_3Exit();
    void e_hexExit();
    void Button2Click();
    void Button3Click();
    // Copies the whole text of the focused notation field. Throws ClipboardError.
    void Kopieren1Click();
    // Evaluates the clipboard's text. Throws ClipboardError.
    void Einfgen1Click();
    void FormShow();

    void CreateControls();
    void CreateMenu();
    void LayOut();
    void Step(StepDirection direction);
    bool LeavesForThisWindow(const QEvent* focusOut) const;
    // Arrow keys on a button: the neighbouring control of Panel2 in tab order,
    // the spinner included, forward for Right and Down, backward for Left and Up.
    bool MoveFocusByArrow(QWidget* from, int key);
    // The edit fields' own paste (their context menu, Shift+Insert): the
    // clipboard's text goes into `field` at its cursor, read as Ctrl+V reads
    // it. Throws ClipboardError.
    void PasteInto(QLineEdit* field);
    void ShowFieldMenu(QLineEdit* field, const QPoint& at);

    std::unique_ptr<Clipboard> clipboard_;
    QDialog* splash_ = nullptr;
    bool placed_ = false;
    QString PastedText;
};

}  // namespace trelo::ui

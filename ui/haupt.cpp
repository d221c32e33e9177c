#include "ui/haupt.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <optional>

#include "conversion/evaluation.h"
#include "ui/designed_metrics.h"
#include "ui/error_box.h"
#include "ui/field_menu.h"
#include "ui/frame_extents.h"
#include "ui/message_label.h"
#include "ui/raised_panel.h"
#include "ui/shortcut_dispatch.h"
#include "ui/up_down.h"

namespace trelo::ui {

namespace {

// The layout as designed: pixels at 96 dpi for a text height of 13 pixels.
struct Place {
    int left;
    int top;
    int width;
    int height;
};

constexpr int kClientWidth = 316;
constexpr int kClientHeight = 114;
// Where the window's outer frame stands, title bar and border included.
constexpr QPoint kFramePosition(1, 2);

}  // namespace

TF_haupt::TF_haupt(std::unique_ptr<Clipboard> clipboard, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      clipboard_(std::move(clipboard)) {
    setObjectName(QStringLiteral("F_haupt"));
    setWindowTitle(QStringLiteral("TRELO"));
    CreateControls();
    CreateMenu();
    LayOut();
    e_3->setFocus(Qt::OtherFocusReason);
    qApp->installEventFilter(new ShortcutDispatch(MainMenu1.get(), this));
}

TF_haupt::~TF_haupt() = default;

void TF_haupt::CreateControls() {
    Panel2 = CreateRaisedPanel(this);

    auto label = [this](const char* name, const QString& text) {
        auto* created = new QLabel(text, Panel2);
        created->setObjectName(QString::fromLatin1(name));
        created->setTextFormat(Qt::PlainText);
        return created;
    };
    Label1 = label("Label1", QStringLiteral("Gruppenadressen:"));
    Label5 = label("Label5", QStringLiteral("Schrittweite:"));
    Label2 = label("Label2", QStringLiteral("2-stellig:"));
    Label3 = label("Label3", QStringLiteral("3-stellig:"));
    Label4 = label("Label4", QStringLiteral("hexadezimal:"));
    L_Meldung = new MessageLabel(Panel2);
    L_Meldung->setObjectName(QStringLiteral("L_Meldung"));

    auto edit = [this](const char* name, const QString& accessibleName, QLabel* caption) {
        auto* created = new QLineEdit(Panel2);
        created->setObjectName(QString::fromLatin1(name));
        created->setAccessibleName(accessibleName);
        // The default limit of 32767 characters would cut long pasted texts.
        created->setMaxLength(std::numeric_limits<int>::max());
        if (caption) caption->setBuddy(created);
        return created;
    };
    e_2 = edit("e_2", QStringLiteral("2-stellig"), Label2);
    e_3 = edit("e_3", QStringLiteral("3-stellig"), Label3);
    e_hex = edit("e_hex", QStringLiteral("hexadezimal"), Label4);
    Edit1 = edit("Edit1", QStringLiteral("Schrittweite"), Label5);
    UpDown1 = new UpDown(Edit1, 1, 256, 1, Panel2);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));

    auto button = [this](const char* name, const QString& text, const QString& accessibleName) {
        auto* created = new QPushButton(text, Panel2);
        created->setObjectName(QString::fromLatin1(name));
        created->setAccessibleName(accessibleName);
        // Enter presses a focused button; the window has no default button.
        created->setAutoDefault(true);
        created->installEventFilter(this);
        return created;
    };
    Button2 = button("Button2", QStringLiteral("+"), QStringLiteral("Schritt vorwärts"));
    Button3 = button("Button3", QStringLiteral("-"), QStringLiteral("Schritt rückwärts"));
    connect(Button2, &QPushButton::clicked, this, ReportingErrors([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, ReportingErrors([this] { Button3Click(); }));

    for (QLineEdit* field : {e_2, e_3, e_hex, Edit1}) field->installEventFilter(this);
    UpDown1->installEventFilter(this);

    setTabOrder(e_3, e_2);
    setTabOrder(e_2, e_hex);
    setTabOrder(e_hex, Edit1);
    setTabOrder(Edit1, Button2);
    setTabOrder(Button2, Button3);
}

void TF_haupt::CreateMenu() {
    MainMenu1 = std::make_unique<QMenu>();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Bearbeiten1 = MainMenu1->addMenu(QStringLiteral("&Bearbeiten"));
    Bearbeiten1->setObjectName(QStringLiteral("Bearbeiten1"));
    // The menu bar has no parent and is never shown, so the menu stays hidden.
    // Its action is not set invisible: Qt would disable it with that, and a
    // disabled parent item ends the click before it reaches the item.

    auto item = [this](const char* name, const QString& caption, QKeyCombination shortcut = {}) {
        QAction* created = Bearbeiten1->addAction(caption);
        created->setObjectName(QString::fromLatin1(name));
        if (shortcut.key() != Qt::Key_unknown) created->setShortcut(shortcut);
        // The window dispatches the shortcuts itself; Qt must never fire them.
        created->setShortcutContext(Qt::WidgetShortcut);
        return created;
    };
    auto separator = [this](const char* name) {
        QAction* created = Bearbeiten1->addSeparator();
        created->setObjectName(QString::fromLatin1(name));
        return created;
    };
    Rckgngig1 = item("Rckgngig1", QStringLiteral("&Rückgängig"), Qt::CTRL | Qt::Key_Z);
    WiederholenBefehl1 = item("WiederholenBefehl1", QStringLiteral("&Wiederholen <Befehl>"));
    N3 = separator("N3");
    Ausschneiden1 = item("Ausschneiden1", QStringLiteral("&Ausschneiden"), Qt::CTRL | Qt::Key_X);
    Kopieren1 = item("Kopieren1", QStringLiteral("&Kopieren"), Qt::CTRL | Qt::Key_C);
    Einfgen1 = item("Einfgen1", QStringLiteral("&Einfügen"), Qt::CTRL | Qt::Key_V);
    Inhalteeinfgen1 = item("Inhalteeinfgen1", QStringLiteral("&Inhalte einfügen..."));
    N2 = separator("N2");
    Suchen1 = item("Suchen1", QStringLiteral("&Suchen..."));
    Ersetzen1 = item("Ersetzen1", QStringLiteral("Erse&tzen..."));
    Gehezu1 = item("Gehezu1", QStringLiteral("&Gehe zu..."));
    N1 = separator("N1");
    Verknpfungen1 = item("Verknpfungen1", QStringLiteral("&Verknüpfungen..."));
    Objekt1 = item("Objekt1", QStringLiteral("&Objekt"));

    connect(Kopieren1, &QAction::triggered, this, ReportingErrors([this] { Kopieren1Click(); }));
    connect(Einfgen1, &QAction::triggered, this, ReportingErrors([this] { Einfgen1Click(); }));
}

void TF_haupt::LayOut() {
    const double dpi = logicalDpiY();
    setFont(DesignedFont(kWindowFontPixels, dpi));
    const double scale = LayoutScale(dpi);
    const auto scaled = [scale](int pixels) { return Scaled(pixels, scale); };
    const auto place = [&](QWidget* widget, Place at) {
        widget->setGeometry(scaled(at.left), scaled(at.top), scaled(at.width), scaled(at.height));
    };

    for (QLabel* caption : {Label1, Label2, Label3, Label4, Label5}) caption->adjustSize();
    Label1->move(scaled(6), scaled(7));
    Label5->move(scaled(228), scaled(29));
    L_Meldung->move(scaled(110), scaled(7));
    place(e_2, {94, 32, 121, 21});
    place(e_3, {94, 56, 121, 21});
    place(e_hex, {94, 80, 121, 21});
    place(Edit1, {238, 45, 43, 21});
    place(UpDown1, {281, 45, 19, 21});
    place(Button2, {238, 71, 30, 30});
    place(Button3, {268, 71, 30, 30});
    // The field captions end where the designed ones did, just left of their
    // fields, and stand level with them.
    for (QLabel* caption : {Label2, Label3, Label4}) {
        const QWidget* field = caption->buddy();
        caption->move(scaled(84) - caption->width(), field->y() + (field->height() - caption->height()) / 2);
    }

    const QFont signFont = DesignedFont(kButtonFontPixels, dpi, true);
    Button2->setFont(signFont);
    Button3->setFont(signFont);

    resize(scaled(kClientWidth), scaled(kClientHeight));
}

void TF_haupt::ShowEvaluation(const QString& text) {
    const auto result = EvaluateInput(text.toStdString());
    if (!result) return;
    e_hex->setText(QString::fromStdString(result->HexText));
    e_2->setText(QString::fromStdString(result->TwoLevelText));
    e_3->setText(QString::fromStdString(result->ThreeLevelText));
    L_Meldung->setText(QString::fromStdString(result->MessageText));
}

void TF_haupt::e_2Exit() { ShowEvaluation(e_2->text()); }
void TF_haupt::e_3Exit() { ShowEvaluation(e_3->text()); }
void TF_haupt::e_hexExit() { ShowEvaluation(e_hex->text()); }

void TF_haupt::Button2Click() { Step(StepDirection::Up); }
void TF_haupt::Button3Click() { Step(StepDirection::Down); }

void TF_haupt::Step(StepDirection direction) {
    const auto next = StepAddress(e_hex->text().toStdString(), Edit1->text().toStdString(), direction);
    if (next) ShowEvaluation(QString::fromStdString(*next));
}

void TF_haupt::Kopieren1Click() {
    for (QLineEdit* field : {e_2, e_3, e_hex}) {
        if (field->hasFocus() && isActiveWindow()) clipboard_->WriteText(field->text().toStdString());
    }
}

void TF_haupt::Einfgen1Click() {
    const std::optional<std::string> text = clipboard_->ReadText();
    if (!text) return;
    PastedText = QString::fromStdString(*text);
    ShowEvaluation(PastedText);
}

void TF_haupt::PasteInto(QLineEdit* field) {
    const std::optional<std::string> text = clipboard_->ReadText();
    if (text && !field->isReadOnly()) field->insert(QString::fromStdString(*text));
}

void TF_haupt::ShowFieldMenu(QLineEdit* field, const QPoint& at) {
    const std::unique_ptr<QMenu> menu =
        CreateFieldMenu(*field, ReportingErrors([this, field] { PasteInto(field); }));
    menu->exec(at);
}

void TF_haupt::FormShow() {
    if (splash_) splash_->exec();
}

void TF_haupt::showEvent(QShowEvent* event) {
    // Qt sends the show event before the window is put on screen. A restore
    // from the taskbar comes from the window system and opens nothing.
    if (!event->spontaneous()) FormShow();
    // The frame, not the client area, goes to the designed place, so that the
    // title bar is on screen. The window exists but is not mapped yet, so the
    // window manager is asked now how wide its frame will be; it keeps the
    // client area where it is asked to be.
    if (!placed_) {
        placed_ = true;
        const QMargins frame =
            windowHandle() ? RequestFrameExtents(*windowHandle()).value_or(QMargins()) : QMargins();
        move(kFramePosition + QPoint(frame.left(), frame.top()));
    }
    QWidget::showEvent(event);
}

bool TF_haupt::LeavesForThisWindow(const QEvent* focusOut) const {
    const auto reason = static_cast<const QFocusEvent*>(focusOut)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    // Qt has already moved the focus when the field hears of it.
    const QWidget* next = QApplication::focusWidget();
    return next && next->window() == this;
}

bool TF_haupt::eventFilter(QObject* watched, QEvent* event) {
    // The fields' own paste reads the clipboard as Ctrl+V does: Qt's would
    // wait for a silent owner without painting.
    if (watched == e_2 || watched == e_3 || watched == e_hex || watched == Edit1) {
        auto* field = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::ContextMenu && field->contextMenuPolicy() == Qt::DefaultContextMenu) {
            ShowFieldMenu(field, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            ReportingErrors([this, field] { PasteInto(field); })();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && LeavesForThisWindow(event)) {
        if (watched == e_2) e_2Exit();
        if (watched == e_3) e_3Exit();
        if (watched == e_hex) e_hexExit();
    }
    if (event->type() == QEvent::KeyPress && (watched == Button2 || watched == Button3 || watched == UpDown1)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Up and Down on the spinner step it; Left and Right lead on.
        const bool stepsSpinner = watched == UpDown1 && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down);
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !stepsSpinner &&
            MoveFocusByArrow(static_cast<QWidget*>(watched), key->key())) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TF_haupt::MoveFocusByArrow(QWidget* from, int key) {
    int direction = 0;
    if (key == Qt::Key_Right || key == Qt::Key_Down) direction = 1;
    if (key == Qt::Key_Left || key == Qt::Key_Up) direction = -1;
    if (direction == 0) return false;
    // Tab order, but every control that can take the focus: the spinner is no
    // tab stop, yet the arrows reach it.
    QWidget* const order[] = {e_3, e_2, e_hex, Edit1, UpDown1, Button2, Button3};
    const int count = static_cast<int>(std::size(order));
    const int start = static_cast<int>(std::find(std::begin(order), std::end(order), from) - std::begin(order));
    if (start == count) return false;
    for (int step = 1; step < count; ++step) {
        QWidget* next = order[((start + direction * step) % count + count) % count];
        if (!next->isEnabled() || !next->isVisible()) continue;
        // Entered by the keyboard: a field shows its whole text selected.
        next->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return true;
}

}  // namespace trelo::ui

/*
 * Two auto-repeating arrow buttons, Up and Down keys pressed in the attached field, and the same
 * keys on the widget itself all end in stepBy, which alone changes the value after construction.
 * The field's text takes precedence over the stored value: each step first reads back what the
 * user typed, then moves and rewrites it. Typing by itself changes nothing here until the next
 * step. The focus frame is a separate child laid over the buttons, shown only between focus in and
 * focus out.
 */
#include "ui/up_down.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "conversion/numbers.h"

namespace trelo::ui {

namespace {

// The style's focus rectangle, drawn over the arrows; clicks pass through.
class FocusFrame final : public QWidget {
public:
    explicit FocusFrame(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // One pixel in from each edge: a 20 by 30 widget gets an 18 by 28 rectangle at (1, 1).
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
};

// Up and Down as the arrows press them; any other key is not the spinner's.
int ArrowDelta(const QKeyEvent& key) {
    // Arrows on the numeric keypad carry KeypadModifier and count too; Shift+Up or Ctrl+Down gives
    // 0 and goes on to the normal handling.
    if (key.modifiers() != Qt::NoModifier && key.modifiers() != Qt::KeypadModifier) return 0;
    if (key.key() == Qt::Key_Up) return 1;
    if (key.key() == Qt::Key_Down) return -1;
    return 0;
}

}  // namespace

// `minimum` must not exceed `maximum`, as std::clamp requires. The field must be non-null; its
// previous text is replaced by the clamped position.
UpDown::UpDown(QLineEdit* associate, int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent),
      associate_(associate),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)),
      focusFrame_(new FocusFrame(this)),
      minimum_(minimum),
      maximum_(maximum),
      position_(std::clamp(position, minimum, maximum)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    struct Arrow {
        QToolButton* button;
        Qt::ArrowType type;
        int delta;
        const char* name;
    };
    for (const Arrow& arrow : {Arrow{up_, Qt::UpArrow, 1, "Schrittweite erhöhen"},
                               Arrow{down_, Qt::DownArrow, -1, "Schrittweite verringern"}}) {
        arrow.button->setArrowType(arrow.type);
        // Holding the button down repeats clicked, so each repeat is a full stepBy.
        arrow.button->setAutoRepeat(true);
        arrow.button->setFocusPolicy(Qt::NoFocus);
        arrow.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrow.button->setAccessibleName(QString::fromUtf8(arrow.name));
        layout->addWidget(arrow.button);
        // Copied because the lambda outlives the temporary list that `arrow` refers to.
        const int delta = arrow.delta;
        connect(arrow.button, &QToolButton::clicked, this, [this, delta] { stepBy(delta); });
    }
    setFocusPolicy(Qt::NoFocus);
    associate_->setText(QString::number(position_));
    associate_->installEventFilter(this);
}

void UpDown::stepBy(int delta) {
    // A width that the user typed is where the arrows go on from, brought
    // into the range first; a text that is no width leaves the spinner's own
    // value as it was. The width is read as a step reads it.
    if (const std::optional<std::int32_t> typed = ParseInteger(associate_->text().toStdString())) {
        position_ = static_cast<int>(std::clamp<std::int32_t>(*typed, minimum_, maximum_));
    }
    // With a range of 1 to 50, a typed 80 becomes 50 above, and a step down then gives 49; a step
    // up stays at 50. With "abc" in the field and a stored 10, a step up writes 11.
    position_ = std::clamp(position_ + delta, minimum_, maximum_);
    associate_->setText(QString::number(position_));
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        if (const int delta = ArrowDelta(*static_cast<QKeyEvent*>(event))) {
            stepBy(delta);
            // Taken here, so the field never handles the arrow itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    if (const int delta = ArrowDelta(*event)) {
        stepBy(delta);
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpDown::focusInEvent(QFocusEvent* event) {
    // Sized before it is shown, and raised so that the buttons do not cover it.
    focusFrame_->setGeometry(rect());
    focusFrame_->raise();
    focusFrame_->show();
    QWidget::focusInEvent(event);
}

void UpDown::focusOutEvent(QFocusEvent* event) {
    focusFrame_->hide();
    QWidget::focusOutEvent(event);
}

void UpDown::resizeEvent(QResizeEvent* event) {
    // Keeps the frame fitted when the size changes while it is visible; the layout does not manage
    // it.
    focusFrame_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

}  // namespace trelo::ui

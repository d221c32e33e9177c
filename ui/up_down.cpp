#include "ui/up_down.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace trelo::ui {

UpDown::UpDown(QLineEdit* associate, int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent),
      associate_(associate),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)),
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
        arrow.button->setAutoRepeat(true);
        arrow.button->setFocusPolicy(Qt::NoFocus);
        arrow.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrow.button->setAccessibleName(QString::fromUtf8(arrow.name));
        layout->addWidget(arrow.button);
        const int delta = arrow.delta;
        connect(arrow.button, &QToolButton::clicked, this, [this, delta] { stepBy(delta); });
    }
    setFocusPolicy(Qt::NoFocus);
    associate_->setText(QString::number(position_));
    associate_->installEventFilter(this);
}

void UpDown::stepBy(int delta) {
    // A number that the user typed within the range is where the arrows go on
    // from; any other text leaves the spinner's own value as it was.
    bool isNumber = false;
    const int typed = associate_->text().toInt(&isNumber);
    if (isNumber && typed >= minimum_ && typed <= maximum_) position_ = typed;
    position_ = std::clamp(position_ + delta, minimum_, maximum_);
    associate_->setText(QString::number(position_));
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Up) {
                stepBy(1);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                stepBy(-1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace trelo::ui

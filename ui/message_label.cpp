/*
 * Keeps the full text beside an inner label that gets a shortened copy, and on each change sizes
 * first the label to that copy, then the widget to the label.
 */
#include "ui/message_label.h"

#include <QLabel>
#include <QStringList>

namespace trelo::ui {
namespace {

constexpr qsizetype kMaxDrawnLines = 40;
constexpr qsizetype kMaxDrawnLineLength = 400;

QString DrawnPart(const QString& text) {
    if (text.size() <= kMaxDrawnLineLength && !text.contains(u'\n')) return text;
    QStringList lines;
    qsizetype start = 0;
    // The "<=" keeps an empty last line after a closing line break: "a\n" gives "a" and "".
    while (start <= text.size() && lines.size() < kMaxDrawnLines) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        QString line = text.mid(start, std::min(end - start, kMaxDrawnLineLength));
        if (end - start > kMaxDrawnLineLength) line += u'…';
        lines.append(line);
        start = end + 1;
    }
    // After 40 lines, start is still within the text only if a 41st line follows; a text of
    // exactly 40 leaves it at size + 1 and gets no mark.
    if (start <= text.size()) lines.append(QStringLiteral("…"));
    return lines.join(u'\n');
}

}  // namespace

MessageLabel::MessageLabel(QWidget* parent) : QWidget(parent), drawn_(new QLabel(this)) {
    drawn_->setTextFormat(Qt::PlainText);
    drawn_->setTextInteractionFlags(Qt::NoTextInteraction);
    drawn_->adjustSize();
    resize(drawn_->size());
}

void MessageLabel::setText(const QString& text) {
    text_ = text;
    drawn_->setText(DrawnPart(text));
    drawn_->adjustSize();
    resize(drawn_->size());
}

Qt::TextFormat MessageLabel::textFormat() const { return drawn_->textFormat(); }

}  // namespace trelo::ui

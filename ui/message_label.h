// The message label: holds its text exactly and draws it as plain text, an
// "&" as typed and markup as characters. A line break makes it grow. Drawing
// is cut short for huge texts (many megabytes from the clipboard), which would
// otherwise freeze the window while the text is laid out; text() stays whole.
#pragma once

#include <QLabel>
#include <QString>

namespace trelo::ui {

class MessageLabel : public QLabel {
    Q_OBJECT
public:
    explicit MessageLabel(QWidget* parent = nullptr);

    // Hides QLabel's: the whole text, not the part that is drawn.
    void setText(const QString& text);
    [[nodiscard]] QString text() const { return text_; }

private:
    QString text_;
};

}  // namespace trelo::ui

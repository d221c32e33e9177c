// The message label: holds its text exactly and draws it as plain text, an
// "&" as typed and markup as characters. A line break makes it grow. Drawing
// is cut short for huge texts (many megabytes from the clipboard), which would
// otherwise freeze the window while the text is laid out; text() stays whole.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace trelo::ui {

class MessageLabel : public QWidget {
    Q_OBJECT
public:
    explicit MessageLabel(QWidget* parent = nullptr);

    // Takes the whole text, draws its beginning and takes the drawn part's size.
    void setText(const QString& text);
    // The whole text, not the part that is drawn.
    [[nodiscard]] const QString& text() const noexcept { return text_; }
    // How the drawn part is read: always as plain text.
    [[nodiscard]] Qt::TextFormat textFormat() const;

private:
    QLabel* drawn_;
    QString text_;
};

}  // namespace trelo::ui

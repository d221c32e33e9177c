// The application's standard error box and the title that captions it.
#pragma once

#include <QString>

class QWidget;

namespace trelo::ui {

// The program file's name without its folder and from its first full stop on,
// every character after the first in lower case.
[[nodiscard]] QString ApplicationTitle();

// The message as the error box shows it: a full stop is appended when the last
// character sorts after ".".
[[nodiscard]] QString ErrorBoxText(const QString& message);

// Shows `message` with an error icon and an OK button, captioned with the
// application's title, and waits until the user closes it.
void ShowApplicationError(const QString& message, QWidget* parent = nullptr);

}  // namespace trelo::ui

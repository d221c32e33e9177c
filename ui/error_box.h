// The application's standard error box and the title that captions it.
#pragma once

#include <QString>
#include <exception>
#include <utility>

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

// Wraps an event handler for connecting to a signal: an exception that the
// handler throws is shown in the error box and goes no further, and whatever
// the handler had done before it stays done.
template <typename Handler>
[[nodiscard]] auto ReportingErrors(Handler handler) {
    return [handler = std::move(handler)] {
        try {
            handler();
        } catch (const std::exception& error) {
            ShowApplicationError(QString::fromUtf8(error.what()));
        }
    };
}

}  // namespace trelo::ui

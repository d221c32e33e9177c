#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#ifdef TRELO_X11_SELECTION
#include "ui/x11_selection.h"
#endif

namespace trelo::ui {

ClipboardError::ClipboardError() : std::runtime_error("Zwischenablage kann nicht geöffnet werden") {}

namespace {

QClipboard& SystemBoard() {
    QClipboard* board = QGuiApplication::clipboard();
    if (!board) throw ClipboardError();
    return *board;
}

// Plain text ends at its first NUL, as other programs read it.
std::string UpToNul(std::string text) {
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

}  // namespace

std::optional<std::string> SystemClipboard::ReadText() {
    QClipboard& board = SystemBoard();
#ifdef TRELO_X11_SELECTION
    // Qt would wait for a silent owner without painting and then report no
    // text at all; its own text it has at hand.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !board.ownsClipboard()) {
        std::optional<std::string> text = ReadX11ClipboardText();
        if (!text) return std::nullopt;
        return UpToNul(std::move(*text));
    }
#endif
    const QMimeData* data = board.mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText()) return std::nullopt;
    return UpToNul(data->text().toStdString());
}

void SystemClipboard::WriteText(std::string_view text) {
    QClipboard& board = SystemBoard();
    board.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QClipboard::Clipboard);
    // On X11 the text is offered by becoming the clipboard's owner; when
    // another client keeps the ownership, the copy did not happen.
    if (board.supportsSelection() && !board.ownsClipboard()) throw ClipboardError();
}

}  // namespace trelo::ui

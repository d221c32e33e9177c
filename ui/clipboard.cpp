#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace trelo::ui {

ClipboardError::ClipboardError() : std::runtime_error("Zwischenablage kann nicht geöffnet werden") {}

namespace {

QClipboard& SystemBoard() {
    QClipboard* board = QGuiApplication::clipboard();
    if (!board) throw ClipboardError();
    return *board;
}

}  // namespace

bool SystemClipboard::HasText() const {
    const QClipboard* board = QGuiApplication::clipboard();
    const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    return data && data->hasText();
}

std::string SystemClipboard::ReadText() {
    const QMimeData* data = SystemBoard().mimeData(QClipboard::Clipboard);
    if (!data) throw ClipboardError();
    std::string text = data->text().toStdString();
    // Plain text ends at its first NUL, as other programs read it.
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

void SystemClipboard::WriteText(std::string_view text) {
    QClipboard& board = SystemBoard();
    board.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QClipboard::Clipboard);
    // On X11 the text is offered by becoming the clipboard's owner; when
    // another client keeps the ownership, the copy did not happen.
    if (board.supportsSelection() && !board.ownsClipboard()) throw ClipboardError();
}

}  // namespace trelo::ui

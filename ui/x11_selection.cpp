#include "ui/x11_selection.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/clipboard.h"
#include "ui/xcb_connection.h"


namespace trelo::ui {

namespace {

enum AtomName : std::size_t { kClipboard, kTargets, kIncr, kUtf8String, kUtf8Plain, kString, kText, kProperty, kAtomCount };
constexpr std::array<std::string_view, kAtomCount> kAtomNames = {
    "CLIPBOARD", "TARGETS", "INCR", "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "TRELO_CLIPBOARD",
};

// One conversation with the selection's owner: a window of its own to receive
// the answers in a property, on a connection of its own.
class SelectionReader {
public:
    explicit SelectionReader(std::chrono::milliseconds answerTime) : answerTime_(answerTime) {
        if (!x_.ok()) throw ClipboardError();
        window_ = xcb_generate_id(x_.get());
        const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(x_.get(), XCB_COPY_FROM_PARENT, window_, x_.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
        atoms_ = x_.InternAtoms(kAtomNames);
        if (std::ranges::find(atoms_, xcb_atom_t{XCB_ATOM_NONE}) != atoms_.end()) throw ClipboardError();
    }

    std::optional<std::string> Read() {
        XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            x_.get(), xcb_get_selection_owner(x_.get(), atoms_[kClipboard]), nullptr));
        if (!owner) throw ClipboardError();
        if (owner->owner == XCB_NONE) return std::nullopt;

        if (!Convert(atoms_[kTargets])) return std::nullopt;
        const std::optional<xcb_atom_t> target = ChooseTextTarget(TakeProperty());
        if (!target) return std::nullopt;
        if (!Convert(*target)) return std::string();
        return TakeText();
    }

private:
    struct Value {
        xcb_atom_t type = XCB_NONE;
        std::uint8_t format = 0;
        std::string bytes;
    };

    // Asks the owner to put the selection as `target` into the property;
    // returns whether it did. Throws when it does not answer in time.
    bool Convert(xcb_atom_t target) {
        xcb_convert_selection(x_.get(), window_, atoms_[kClipboard], target, atoms_[kProperty],
                              XCB_CURRENT_TIME);
        xcb_flush(x_.get());
        const XcbReply<xcb_generic_event_t> event = WaitFor([this](const xcb_generic_event_t& any) {
            if ((any.response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
            return reinterpret_cast<const xcb_selection_notify_event_t&>(any).requestor == window_;
        });
        return reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property != XCB_NONE;
    }

    // The property's whole value, deleted from the window once read.
    Value TakeProperty() {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x_.get(),
            xcb_get_property(x_.get(), 1, window_, atoms_[kProperty], XCB_GET_PROPERTY_TYPE_ANY, 0,
                             std::numeric_limits<std::uint32_t>::max() / 4),
            nullptr));
        if (!reply) throw ClipboardError();
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get());
        return Value{reply->type, reply->format, std::string(data, static_cast<std::size_t>(std::max(length, 0)))};
    }

    // The text in the property, also when the owner hands a large one over
    // in pieces (INCR): each piece comes after the previous one was deleted,
    // and an empty piece ends it.
    std::string TakeText() {
        Value value = TakeProperty();
        if (value.type != atoms_[kIncr]) return Decode(value);
        std::string bytes;
        xcb_atom_t type = XCB_NONE;
        for (;;) {
            WaitFor([this](const xcb_generic_event_t& any) {
                if ((any.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(any);
                return notify.window == window_ && notify.atom == atoms_[kProperty] &&
                       notify.state == XCB_PROPERTY_NEW_VALUE;
            });
            Value piece = TakeProperty();
            if (piece.bytes.empty()) break;
            type = piece.type;
            bytes += piece.bytes;
        }
        return Decode(Value{type, 8, std::move(bytes)});
    }

    std::optional<xcb_atom_t> ChooseTextTarget(const Value& targets) const {
        if (targets.format != 32) return std::nullopt;
        std::vector<xcb_atom_t> offered(targets.bytes.size() / sizeof(xcb_atom_t));
        std::memcpy(offered.data(), targets.bytes.data(), offered.size() * sizeof(xcb_atom_t));
        for (const AtomName preferred : {kUtf8String, kUtf8Plain, kString, kText}) {
            for (const xcb_atom_t atom : offered) {
                if (atom == atoms_[preferred]) return atom;
            }
        }
        return std::nullopt;
    }

    // STRING is Latin-1; UTF-8 otherwise, which also reads the ASCII of a
    // compound text.
    std::string Decode(const Value& value) const {
        if (value.type != atoms_[kString]) return value.bytes;
        return QString::fromLatin1(value.bytes.data(), static_cast<qsizetype>(value.bytes.size())).toStdString();
    }

    // The next event of this connection that `wanted` accepts. Meanwhile the
    // program's own events go on, except user input, which waits its turn.
    template <typename Wanted>
    XcbReply<xcb_generic_event_t> WaitFor(Wanted wanted) {
        const QDeadlineTimer deadline(answerTime_);
        QEventLoop loop;
        QSocketNotifier readable(x_.fileDescriptor(), QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer expiry;
        expiry.setSingleShot(true);
        QObject::connect(&expiry, &QTimer::timeout, &loop, &QEventLoop::quit);
        for (;;) {
            if (XcbReply<xcb_generic_event_t> event = x_.TakeEvent(wanted)) return event;
            if (!x_.ok() || deadline.hasExpired()) throw ClipboardError();
            expiry.start(std::chrono::milliseconds(deadline.remainingTime()));
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }

    std::chrono::milliseconds answerTime_;
    XcbConnection x_;
    xcb_window_t window_ = XCB_NONE;
    std::vector<xcb_atom_t> atoms_;
};

}  // namespace

std::optional<std::string> ReadX11ClipboardText(std::chrono::milliseconds answerTime) {
    SelectionReader reader(answerTime);
    return reader.Read();
}

}  // namespace trelo::ui

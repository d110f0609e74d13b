#include "logger/windows/SystemMsgBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <utility>
#include <vector>

#include "logger/MessageBoxRules.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/ControlText.h"
#include "logger/windows/DialogOwner.h"

namespace {

struct PlainButton {
    long result;
    QMessageBox::StandardButton button;
    const char* caption;
};

// The buttons of a style, in the order Windows shows them.
std::vector<PlainButton> ButtonsOf(long style) {
    using B = QMessageBox::StandardButton;
    switch (style & msgbox::kButtonMask) {
    case msgbox::kOkCancel: return {{msgbox::kOk, B::Ok, "OK"}, {msgbox::kCancel, B::Cancel, "Cancel"}};
    case msgbox::kAbortRetryIgnore:
        return {{msgbox::kAbort, B::Abort, "Abort"}, {msgbox::kRetry, B::Retry, "Retry"},
                {msgbox::kIgnore, B::Ignore, "Ignore"}};
    case msgbox::kYesNoCancel:
        return {{msgbox::kYes, B::Yes, "Yes"}, {msgbox::kNo, B::No, "No"}, {msgbox::kCancel, B::Cancel, "Cancel"}};
    case msgbox::kYesNo: return {{msgbox::kYes, B::Yes, "Yes"}, {msgbox::kNo, B::No, "No"}};
    case msgbox::kRetryCancel: return {{msgbox::kRetry, B::Retry, "Retry"}, {msgbox::kCancel, B::Cancel, "Cancel"}};
    default: return {{msgbox::kOk, B::Ok, "OK"}};
    }
}

QMessageBox::Icon IconOf(long style) {
    switch (style & msgbox::kIconMask) {
    case msgbox::kCritical: return QMessageBox::Critical;
    case msgbox::kQuestion: return QMessageBox::Question;
    case msgbox::kExclamation: return QMessageBox::Warning;
    case msgbox::kInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

std::string SystemMsgBoxTitle() { return QGuiApplication::applicationDisplayName().toStdString(); }

long SystemMsgBox(const std::string& prompt, long style) { return SystemMsgBox(prompt, style, SystemMsgBoxTitle()); }

long SystemMsgBox(const std::string& prompt, long style, const std::string& title) {
    const std::vector<PlainButton> buttons = ButtonsOf(style);
    if (MessageBoxScript* script = MessageBoxScript::Active()) {
        // The box as the script sees it: the system's captions; Esc answers
        // Cancel where there is one, OK on a box with OK alone.
        msgbox::Description box = msgbox::Describe(style);
        box.buttons.clear();
        box.escapeButton = -1;
        for (size_t i = 0; i < buttons.size(); ++i) {
            box.buttons.push_back({buttons[i].caption, true, buttons[i].result});
            if (buttons[i].result == msgbox::kCancel || buttons.size() == 1) box.escapeButton = static_cast<int>(i);
        }
        script->NoteSound(platform::SystemSoundAlias(msgbox::SoundOf(style)));
        return script->Take(prompt, style, title, box);
    }

    QMessageBox::StandardButtons set;
    for (const PlainButton& b : buttons) set |= b.button;
    QPointer<QMessageBox> box = new QMessageBox(IconOf(style), QString::fromStdString(title),
                                                WidgetText(prompt), set, DialogOwner());
    box->setDefaultButton(buttons.front().button);
    const int pressed = box->exec();
    // The owner may have gone while the box was up; then nothing was chosen.
    if (!box) return msgbox::kResultNone;
    delete box;
    for (const PlainButton& b : buttons)
        if (pressed == b.button) return b.result;
    return msgbox::kResultNone;
}

/*
 * Shows message and error boxes in an FMessage window, or hands them to the active
 * MessageBoxScript, which records what was asked and returns a queued answer without showing
 * anything. LocalMsgBox plays or notes the style's sound, then calls MsgBox. MsgBox and
 * DisplayError fill in the window from a button description and wait in ShowMessage. Their click
 * and help signals return through the handlers below, which work on the prompt kept in prompt_.
 * Scripts nest: each new one becomes active and, when destroyed, makes the one it replaced active
 * again, so they must end in reverse order of creation.
 */
#include "logger/windows/CMessage.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "logger/windows/FMessage.h"
#include "logger/windows/DialogOwner.h"
#include "platform/Sound.h"

namespace {

// Called with the current help file and context when a box asks for help; while unset, help
// requests do nothing.
MessageHelpHandler gHelpHandler;
// The innermost live MessageBoxScript; while set, no window is shown.
MessageBoxScript* gScript = nullptr;

// The help file that F1 opens while a box is shown: the one MsgBox was given.
std::string gMessageHelpFile;

// Errors and warnings beep; questions, information and plain messages are
// silent, as the question sound of the usual Windows scheme is.
void Beep(platform::SystemSound s) {
    if (s == platform::SystemSound::Hand || s == platform::SystemSound::Exclamation) QApplication::beep();
}

// Sends F1 to the box: its context help is asked for.
void SendF1(FMessage* window) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
}

} // namespace

void SetMessageHelpHandler(MessageHelpHandler handler) { gHelpHandler = std::move(handler); }

long LocalMsgBox(const std::string& prompt, long style, const std::string& title) {
    const platform::SystemSound sound = msgbox::SoundOf(style);
    if (gScript) {
        gScript->NoteSound(platform::SystemSoundAlias(sound));
    } else {
        // Beep is installed only when no sound output is set, so an output chosen elsewhere is
        // kept.
        if (!platform::HasSoundOutput()) platform::SetSoundOutput(Beep);
        platform::PlaySystemSound(sound);
    }
    CMessage message;
    return message.MsgBox(prompt, style, title, std::string(), 0);
}

long CMessage::MsgBox(const std::string& Prompt, long Buttons, const std::string& Title,
                      const std::string& HelpFile, long Context) {
    prompt_ = Prompt;
    const msgbox::Description box = msgbox::Describe(Buttons);
    // A scripted box still sets prompt_ above, but no window is built.
    if (gScript) return gScript->Take(Prompt, Buttons, Title, box);

    std::vector<std::string> captions;
    std::vector<bool> closes;
    for (const auto& b : box.buttons) {
        captions.push_back(b.caption);
        closes.push_back(b.closes);
    }

    // The guard turns null if the window is deleted while ShowMessage runs, for instance together
    // with its owner, so the code after ShowMessage never touches a deleted window.
    FMessage* m_frmMessage = new FMessage(DialogOwner());
    QPointer<FMessage> guard(m_frmMessage);
    m_frmMessage->MessageTitle(Title);
    m_frmMessage->HelpContext(Context);
    m_frmMessage->ButtonText(captions);
    m_frmMessage->ButtonsUnload(closes);
    m_frmMessage->MessageIcon(box.icon);
    m_frmMessage->ButtonDefault(box.defaultButton);
    m_frmMessage->RightAligned(box.rightAligned);
    m_frmMessage->TopMost(box.topMost);
    m_frmMessage->EscapeButton(box.escapeButton);
    // The window is the connection's context, so both connections end when the window is deleted.
    QObject::connect(m_frmMessage, &FMessage::ButtonClicked, m_frmMessage,
                     [this, m_frmMessage](int index) { m_frmMessage_ButtonClicked(m_frmMessage, index); });
    QObject::connect(m_frmMessage, &FMessage::HelpRequested, m_frmMessage, [](long context) {
        if (gHelpHandler) gHelpHandler(gMessageHelpFile, context);
    });

    // The outer value is restored afterwards, so when a box is shown from inside another box, the
    // outer box's F1 again opens the outer help file.
    const std::string keptHelpFile = gMessageHelpFile;
    gMessageHelpFile = HelpFile;
    m_frmMessage->ShowMessage(Prompt);
    gMessageHelpFile = keptHelpFile;

    // The owner may have gone while the box was up; then nothing was chosen.
    if (!guard) return msgbox::kResultNone;
    // The chosen button index is mapped to a result code through the same style bits that
    // described the buttons.
    long result = msgbox::ResultOfButton(Buttons, static_cast<int>(m_frmMessage->SelectedButton()));
    delete m_frmMessage;
    return result;
}

void CMessage::DisplayError(const std::string& Prompt, bool HelpButton, long Context) {
    prompt_ = Prompt;
    std::vector<std::string> captions{"Close", "Copy"};
    std::vector<bool> closes{true, false};
    if (HelpButton) {
        captions.emplace_back("Help");
        closes.push_back(false);
    }
    if (gScript) {
        msgbox::Description box;
        // Every button carries kResultNone and Close is the escape button, so any scripted answer
        // yields kResultNone, and the result is discarded.
        for (size_t i = 0; i < captions.size(); ++i) box.buttons.push_back({captions[i], closes[i], msgbox::kResultNone});
        box.icon = msgbox::kCritical;
        box.escapeButton = 0;
        gScript->Take(Prompt, msgbox::kCritical, std::string(), box);
        return;
    }

    FMessage* m_frmError = new FMessage(DialogOwner());
    QPointer<FMessage> guard(m_frmError);
    std::string title = QCoreApplication::applicationName().toStdString();
    m_frmError->MessageTitle(title);
    m_frmError->HelpContext(Context);
    m_frmError->ButtonText(captions);
    m_frmError->ButtonsUnload(closes);
    m_frmError->MessageIcon(msgbox::kCritical);
    m_frmError->ButtonDefault(0);
    m_frmError->RightAligned(false);
    m_frmError->TopMost(true);
    m_frmError->EscapeButton(0);
    QObject::connect(m_frmError, &FMessage::ButtonClicked, m_frmError,
                     [this, m_frmError](int index) { m_frmError_ButtonClicked(m_frmError, index); });
    QObject::connect(m_frmError, &FMessage::HelpRequested, m_frmError, [](long context) {
        if (gHelpHandler) gHelpHandler(gMessageHelpFile, context);
    });
    m_frmError->ShowMessage(Prompt);
    // The window is deleted here only if it was not already deleted during ShowMessage.
    if (guard) delete m_frmError;
}

// Index 1 is Copy, which replaces the clipboard text with the prompt, and index 2 is Help. Close
// (0) also closes the box, so nothing is done for it here.
void CMessage::m_frmError_ButtonClicked(FMessage* window, int lButton) {
    if (lButton == 1) {
        if (QClipboard* cb = QGuiApplication::clipboard()) {
            cb->clear();
            cb->setText(QString::fromStdString(prompt_));
        }
    } else if (lButton == 2) {
        SendF1(window);
    }
}

void CMessage::m_frmMessage_ButtonClicked(FMessage* window, int /*lButton*/) {
    // Only the Help button raises the event.
    SendF1(window);
}

// ---- MessageBoxScript ----

MessageBoxScript::MessageBoxScript() : previous_(gScript) { gScript = this; }

MessageBoxScript::~MessageBoxScript() { gScript = previous_; }

MessageBoxScript* MessageBoxScript::Active() { return gScript; }

MessageBoxScript& MessageBoxScript::Answer(long result) {
    answers_.push_back(result);
    return *this;
}

MessageBoxScript& MessageBoxScript::Close() {
    answers_.push_back(kCloseAnswer);
    return *this;
}

MessageBoxScript& MessageBoxScript::OnAsk(std::function<void(const AskedMessage&)> look) {
    onAsk_ = std::move(look);
    return *this;
}

long MessageBoxScript::Take(const std::string& prompt, long style, const std::string& title,
                            const msgbox::Description& box) {
    AskedMessage asked;
    asked.prompt = prompt;
    asked.title = title;
    asked.style = style;
    // The sound noted since the previous box belongs to this one, so it is moved here and cleared
    // for the next box.
    asked.sound = std::move(sound_);
    sound_.clear();
    for (const auto& b : box.buttons) asked.captions.push_back(b.caption);

    // With no queued answer, the box is treated as closed and is marked as not scripted.
    long answer = kCloseAnswer;
    if (answers_.empty()) {
        asked.scripted = false;
    } else {
        answer = answers_.front();
        answers_.pop_front();
    }
    long result = msgbox::kResultNone;
    if (answer == kCloseAnswer) {
        // Closing gives the escape button's result, or kResultNone if the box has no escape button
        // (index below zero).
        if (box.escapeButton >= 0) result = box.buttons[static_cast<size_t>(box.escapeButton)].result;
    } else {
        // An answer counts only if some closing button carries that result; for example,
        // Answer(Yes) against an OK-only box returns kResultNone.
        for (const auto& b : box.buttons)
            if (b.closes && b.result == answer) result = answer;
    }
    asked.result = result;
    // The observer sees the message before it is added to asked_.
    if (onAsk_) onAsk_(asked);
    asked_.push_back(std::move(asked));
    return result;
}

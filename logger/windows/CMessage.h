#pragma once
// The program's message box: LocalMsgBox plays the sound of the style and
// shows FMessage with captions in the program's language, and returns the
// usual result code (msgbox::kOk .. msgbox::kNo, 0 for none).
//
// Tests answer boxes from a script (MessageBoxScript) so that no test blocks
// on a modal window.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "logger/MessageBoxRules.h"

class FMessage;

// Every message of the program goes through here. prompt and title are
// UTF-8 and may hold CR LF line ends.
long LocalMsgBox(const std::string& prompt, long style, const std::string& title);

class CMessage {
public:
    CMessage() = default;
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    long MsgBox(const std::string& Prompt, long Buttons, const std::string& Title,
                const std::string& HelpFile, long Context);
    // An error text with the buttons Close and Copy (and Help).
    void DisplayError(const std::string& Prompt, bool HelpButton, long Context);

private:
    void m_frmError_ButtonClicked(FMessage* window, int lButton);
    void m_frmMessage_ButtonClicked(FMessage* window, int lButton);

    std::string prompt_;
};

// Asked when F1 is pressed in a message box or its Help button is clicked:
// open helpFile at context. Without a handler nothing opens.
using MessageHelpHandler = std::function<void(const std::string& helpFile, long context)>;
void SetMessageHelpHandler(MessageHelpHandler handler);

// ---- Scripted answers for tests ----

// One box that LocalMsgBox (or CMessage) was asked to show.
struct AskedMessage {
    std::string prompt;
    std::string title;
    long style = 0;
    std::string sound;                 // "SystemHand", ... or "" when none played
    std::vector<std::string> captions; // the buttons shown
    long result = 0;                   // what the box returned
    bool scripted = true;              // false: no answer was queued for it
};

// While one lives, boxes are not shown: each takes the next queued answer
// and is recorded. A box without a queued answer is closed as by Esc (0 when
// its closing is refused) and recorded as unscripted.
class MessageBoxScript {
public:
    MessageBoxScript();
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    // The next box answers with this result code; a code that the box has no
    // button for gives 0.
    MessageBoxScript& Answer(long result);
    // The next box is closed by Esc or its close box.
    MessageBoxScript& Close();
    // Runs look at every box as it is asked, before it answers: to see the
    // windows as they stand while the box would be on screen.
    MessageBoxScript& OnAsk(std::function<void(const AskedMessage&)> look);

    const std::vector<AskedMessage>& Asked() const { return asked_; }
    size_t Pending() const { return answers_.size(); }

    // Used by the message box.
    static MessageBoxScript* Active();
    long Take(const std::string& prompt, long style, const std::string& title,
              const msgbox::Description& box);
    void NoteSound(const std::string& alias) { sound_ = alias; }

private:
    static constexpr long kCloseAnswer = -1;
    std::deque<long> answers_;
    std::vector<AskedMessage> asked_;
    std::function<void(const AskedMessage&)> onAsk_;
    std::string sound_;
    MessageBoxScript* previous_ = nullptr;
};

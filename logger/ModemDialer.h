#pragma once
// The dialling of a Hayes modem as a state machine that steps on 100 ms
// ticks and on the modem's text: the reset command and each initialisation
// command are sent until the modem answers "OK", then "ATDT" and the number,
// and the line is ready when "CONNECT" arrives. The dialler window feeds it
// ticks and what the modem sends and carries out its actions.
#include <string>
#include <string_view>
#include <vector>

enum class ModemOutcome {
    Error,   // the window was closed without a result (Esc, close box), or the port failed
    Connect, // the modem connected; the port is ready for the logger
    Cancel,  // the operator cancelled
};

// The outcome as the dialler window's Tag text: "Error", "Connect", "Cancel".
const char* ModemTag(ModemOutcome outcome);

class ModemDialer {
public:
    // Ticks of each wait.
    static constexpr int kResetPause = 10;    // before the reset command
    static constexpr int kCommandWindow = 30; // each of the two readings of a command's answer
    static constexpr int kDialWindow = 20;    // each listening window after dialling
    static constexpr int kShowConnected = 20; // the connection shown before the window hides

    enum class Phase {
        Ready,       // the next tick sends the command of the step, or dials
        ResetPause,  // the pause before the reset command
        FirstRead,   // reading the answer to a command
        SecondRead,  // reading again when the first reading had no "OK"
        Listening,   // after dialling, until "CONNECT"
        Connected,   // showing the connection
        Done,        // finished: Outcome() holds the result
    };

    // What the window does after a step, in this order.
    struct Actions {
        bool discardInput = false; // empty the port's input
        std::string send;          // write these characters to the port
        bool connected = false;    // show the dialogue in green
        bool finished = false;     // hide the window
    };

    // commands: "ATZ" and the initialisation commands; number: what to dial.
    ModemDialer(std::vector<std::string> commands, std::string number);

    // One tick of the window's 100 ms timer.
    Actions Tick();
    // Text that the modem sent; only while Reading().
    Actions Received(std::string_view text);
    // The operator's Cancel (the window's Cancel button).
    Actions Cancel();
    // The dial ends without a result: the port failed (hung up, vanished) or
    // the window was closed another way than by Cancel (Esc, close box).
    Actions Fail();

    // True while the machine takes the modem's text; otherwise the text stays
    // in the port (and is discarded before the next command).
    bool Reading() const;
    Phase CurrentPhase() const { return phase_; }
    int Step() const { return step_; }
    int TicksLeft() const { return ticks_; }
    ModemOutcome Outcome() const { return outcome_; }
    const std::string& Reply() const { return reply_; }

private:
    Actions SendStep();
    Actions EndRead();
    void StartRead(Phase phase, int ticks);

    std::vector<std::string> commands_;
    std::string number_;
    Phase phase_ = Phase::Ready;
    int step_ = 0;
    int ticks_ = 0;
    std::string reply_;
    ModemOutcome outcome_ = ModemOutcome::Error;
};

#pragma once
// Calibration: the two-point calibration of one analog channel without a
// window. The steps of the wizard (high value, high raw count, low value,
// low raw count), the entry rule of its field, and the live raw count read
// from the logger every 250 ms (one trigger, three reads).
//
// frmCalibrate shows a Wizard step by step; tests step it directly, with a
// fake SampleExchange in place of the logger.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calibrate {

// The step on the page: 1 high engineering value, 2 high raw count, 3 low
// engineering value, 4 low raw count.
enum class Mode : int { HighValue = 1, HighRaw = 2, LowValue = 3, LowRaw = 4 };
constexpr bool IsRawMode(Mode m) { return m == Mode::HighRaw || m == Mode::LowRaw; }

// The button that closes a step.
enum class Button { Next, Back, Cancel };
const char* ButtonText(Button b); // "Next", "Back", "Cancel"

// The four texts of a calibration, as the channel's fields take them.
struct CalibrationTexts {
    std::string highEU;             // txtHighEU
    std::string highRaw = "65535";  // txtHighRaw
    std::string lowEU;              // txtLowEU
    std::string lowRaw = "0";       // txtLowRaw
    bool operator==(const CalibrationTexts&) const = default;
};

// ---- The entry rule ----

enum class Refusal {
    None,
    BadValue,       // not a number, or outside -999999..999999 (string 186)
    BadRawCount,    // not a whole number 0..65535 (string 185)
    EqualRawPoints, // Finish with the low raw count equal to the high one
};
// The string-table id of a refusal's message (0 for None and for
// EqualRawPoints, whose text the window keeps).
long RefusalTextId(Refusal r);

struct EntryCheck {
    Refusal refusal = Refusal::None;
    std::string text; // accepted: the normal form the field shows
    bool Accepted() const { return refusal == Refusal::None; }
};

// The field's rule for a step, run when the focus leaves the field and
// before Next. Engineering values (steps 1 and 3): a number by the locale's
// rules whose leading decimal number v ("." as the point) lies strictly
// between -1e6 and 1e6; shown as the logger will hold it, as the setup
// editor's engineering-value rule shows it. Raw counts (steps 2 and 4): a whole number
// 0..65535 by TryParseLong (fractions rounded, halves to even); shown as
// decimal digits.
EntryCheck CheckEntry(Mode mode, std::string_view text);

// ---- The live raw count ----

enum class ReadOutcome {
    Sample,   // a 24-byte sample reply arrived
    NoSample, // the logger answered "no sample stored" (0xFD)
    Failed,   // no acknowledgement, a time-out, a bad frame
};

// The two exchanges of the live raw count, each sent once (the wizard
// repeats them on its own timer).
class SampleExchange {
public:
    virtual ~SampleExchange() = default;
    // 09 01: take a sample. The byte after the acknowledgement is read and
    // not used; the outcome does not matter.
    virtual void Trigger() = 0;
    // 0A: read the sample. On Sample, reply holds the 24-byte reply.
    virtual ReadOutcome Read(std::vector<uint8_t>& reply) = 0;
};

// The exchanges over the logger link (SendFrame without resends, ReadByte
// and ReceiveFrame within gCommTimeout).
class LinkSampleExchange final : public SampleExchange {
public:
    void Trigger() override;
    ReadOutcome Read(std::vector<uint8_t>& reply) override;
};

// The raw count of analog channel ch in a sample reply: compacted and
// decoded as a live sample. nullopt for a short reply or a channel outside
// 0..7.
std::optional<int32_t> RawCountOf(std::vector<uint8_t> reply, int ch);

// What the page says about the live reading.
enum class ReadingStatus {
    Reading,  // readings arrive (or none was asked for yet)
    NoSample, // a whole cycle of reads found no sample stored
    NoAnswer, // a whole cycle of reads failed
};

// ---- The wizard ----

// What the page shows for a step.
struct PageView {
    Mode mode = Mode::HighValue;
    long promptId = 0;      // lblCalibrate
    bool backEnabled = false;
    long nextCaptionId = 0; // cmdNext: "Next >" or "Finish"
    bool timerOn = false;   // the live raw count runs
};

class Wizard {
public:
    // Reads without a sample before the page reports it (one cycle).
    static constexpr int kSilentReads = 3;

    // Starts a run on step 1: the texts from the channel's fields and the
    // raw presets 65535 and 0.
    void Begin(int channel, std::string highEU, std::string lowEU, std::string units);
    // Between Begin and the close of the last step.
    bool Running() const { return running_; }
    // The run ended with Finish: the texts for the channel's fields.
    std::optional<CalibrationTexts> Outcome() const;

    int Channel() const { return channel_; }
    Mode CurrentMode() const { return mode_; }
    PageView Page() const;
    // "Calibrate Channel 3 (Volts)": the channel number and the units, trimmed.
    std::string Caption() const;
    // The texts accepted so far.
    const CalibrationTexts& Texts() const { return texts_; }
    // The button that closed the last step.
    Button Result() const { return result_; }

    // The field of the open step.
    const std::string& Field() const { return field_; }
    void SetField(std::string text) { field_ = std::move(text); }

    // The entry rule on the field; an accepted field takes its normal form.
    EntryCheck ValidateField();
    // Next: the entry rule, and on step 4 the two raw points must differ.
    // Refused: the step stays open.
    EntryCheck CheckNext();
    // Closes the open step: Next (after CheckNext accepted it) keeps the
    // field and opens the next step or finishes; Back opens the step before;
    // Cancel ends the run. Closing step 2, and opening step 4, put the live
    // raw count back to its trigger phase.
    void Close(Button b);

    // One tick of the page's timer. Nothing happens unless connected, a raw
    // step is open, and no earlier tick still waits for the logger. A reading
    // that arrives after its step has closed is dropped. True when the field
    // took a new raw count.
    bool Tick(SampleExchange& exchange, bool connected);
    bool TickRunning() const { return tickRunning_; }
    ReadingStatus Status() const { return status_; }

    // The phase of the live raw count (0 trigger, 1..3 read). Like the
    // page's public state it outlives a run: only the driver resets it, so
    // the first raw step of a run may begin in a reading phase.
    static int TState();
    static void SetTState(int t);

private:
    void Open(Mode m);
    std::string& TextOf(Mode m);

    bool running_ = false;
    bool finished_ = false;
    bool open_ = false;
    int channel_ = 0;
    std::string units_;
    Mode mode_ = Mode::HighValue;
    CalibrationTexts texts_;
    std::string field_;
    Button result_ = Button::Cancel;
    unsigned generation_ = 0; // counts the steps opened
    bool tickRunning_ = false;
    int silentReads_ = 0;
    ReadingStatus status_ = ReadingStatus::Reading;
};

} // namespace calibrate

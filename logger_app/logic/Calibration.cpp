#include "logger_app/logic/Calibration.h"

#include <cmath>
#include <span>

#include "platform/TextHelpers.h"
#include "logger/Comm.h"
#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/Protocol.h"
#include "logger/config.h"
#include "logger_app/logic/SetupRules.h"

namespace calibrate {

namespace {

// The live raw count's phase; it outlives a run like the page's state.
int gTState = 0;

} // namespace

const char* ButtonText(Button b) {
    switch (b) {
    case Button::Next: return "Next";
    case Button::Back: return "Back";
    case Button::Cancel: return "Cancel";
    }
    return "Cancel";
}

long RefusalTextId(Refusal r) {
    switch (r) {
    case Refusal::BadValue: return 186;
    case Refusal::BadRawCount: return 185;
    case Refusal::None:
    case Refusal::EqualRawPoints: return 0;
    }
    return 0;
}

// ---- The entry rule ----

EntryCheck CheckEntry(Mode mode, std::string_view text) {
    EntryCheck c;
    if (!IsRawMode(mode)) {
        // The editor's rule for engineering values, except that a value
        // outside the range is refused here instead of being limited.
        const setup::RuleResult r = setup::EngineeringValueRule(text);
        double v = 0;
        if (!r.accepted || !LeadingNumberChecked(text, v) || !(v > -1e6 && v < 1e6)) {
            c.refusal = Refusal::BadValue;
            return c;
        }
        c.text = r.text;
        return c;
    }
    int32_t n = 0;
    if (!TryParseLong(text, n) || n < 0 || n > 65535) {
        c.refusal = Refusal::BadRawCount;
        return c;
    }
    c.text = std::to_string(n);
    return c;
}

// ---- The live raw count ----

void LinkSampleExchange::Trigger() {
    SendFrame({protocol::kCmdTriggerSample, 1}, 0);
    ReadByte(gCommTimeout);
}

ReadOutcome LinkSampleExchange::Read(std::vector<uint8_t>& reply) {
    if (!SendFrame({protocol::kCmdReadSample}, 0)) return ReadOutcome::Failed;
    const int b = ReadByte(gCommTimeout);
    if (b == protocol::kReplyNoSample) return ReadOutcome::NoSample;
    if (b != protocol::kReplyAck) return ReadOutcome::Failed;
    reply.assign(kSampleReplySize, 0);
    return ReceiveFrame(reply) ? ReadOutcome::Sample : ReadOutcome::Failed;
}

std::optional<int32_t> RawCountOf(std::vector<uint8_t> reply, int ch) {
    if (ch < 0 || ch > 7 || reply.size() < kSampleReplySize) return std::nullopt;
    CompactSampleReply(std::span<uint8_t>(reply.data(), kSampleReplySize));
    DataPoint sample;
    if (!DecodeRecord(reply, 0, kSampleReplyValues, sample)) return std::nullopt;
    const int32_t v = sample.Value[static_cast<std::size_t>(ch)];
    if (v < 0 || v > 65535) return std::nullopt;
    return v;
}

// ---- The wizard ----

int Wizard::TState() { return gTState; }
void Wizard::SetTState(int t) { gTState = t; }

void Wizard::Begin(int channel, std::string highEU, std::string lowEU, std::string units) {
    running_ = true;
    finished_ = false;
    channel_ = channel;
    units_ = TrimBlanks(units);
    texts_ = CalibrationTexts{};
    texts_.highEU = std::move(highEU);
    texts_.lowEU = std::move(lowEU);
    result_ = Button::Cancel;
    Open(Mode::HighValue);
}

std::optional<CalibrationTexts> Wizard::Outcome() const {
    if (!finished_) return std::nullopt;
    return texts_;
}

PageView Wizard::Page() const {
    PageView p;
    p.mode = mode_;
    switch (mode_) {
    case Mode::HighValue: p.promptId = 145; break;
    case Mode::LowValue: p.promptId = 146; break;
    case Mode::HighRaw:
    case Mode::LowRaw: p.promptId = 147; break;
    }
    p.backEnabled = mode_ != Mode::HighValue;
    p.nextCaptionId = mode_ == Mode::LowRaw ? 143 : 142;
    p.timerOn = open_ && IsRawMode(mode_);
    return p;
}

std::string Wizard::Caption() const {
    return GetString(144) + " " + std::to_string(channel_ + 1) + " (" + units_ + ")";
}

std::string& Wizard::TextOf(Mode m) {
    switch (m) {
    case Mode::HighValue: return texts_.highEU;
    case Mode::HighRaw: return texts_.highRaw;
    case Mode::LowValue: return texts_.lowEU;
    case Mode::LowRaw: return texts_.lowRaw;
    }
    return texts_.highEU;
}

void Wizard::Open(Mode m) {
    mode_ = m;
    field_ = TextOf(m);
    open_ = true;
    ++generation_;
    silentReads_ = 0;
    status_ = ReadingStatus::Reading;
    if (m == Mode::LowRaw) gTState = 0;
}

EntryCheck Wizard::ValidateField() {
    EntryCheck c = CheckEntry(mode_, field_);
    if (c.Accepted()) field_ = c.text;
    return c;
}

EntryCheck Wizard::CheckNext() {
    EntryCheck c = ValidateField();
    if (c.Accepted() && mode_ == Mode::LowRaw) {
        const EntryCheck high = CheckEntry(Mode::HighRaw, texts_.highRaw);
        if (high.Accepted() && high.text == c.text) c.refusal = Refusal::EqualRawPoints;
    }
    return c;
}

void Wizard::Close(Button b) {
    if (!running_ || !open_) return;
    result_ = b;
    open_ = false;
    if (mode_ == Mode::HighRaw) gTState = 0;
    if (b == Button::Cancel) {
        running_ = false;
        return;
    }
    if (b == Button::Back) {
        if (mode_ == Mode::HighValue) { // step 1 has no Back: the run ends
            running_ = false;
            return;
        }
        Open(static_cast<Mode>(static_cast<int>(mode_) - 1));
        return;
    }
    TextOf(mode_) = field_;
    if (mode_ == Mode::LowRaw) {
        running_ = false;
        finished_ = true;
        return;
    }
    Open(static_cast<Mode>(static_cast<int>(mode_) + 1));
}

bool Wizard::Tick(SampleExchange& exchange, bool connected) {
    if (!connected || !open_ || !IsRawMode(mode_) || tickRunning_) return false;
    tickRunning_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{tickRunning_};
    const unsigned generation = generation_;
    bool changed = false;
    if (gTState == 0) {
        gTState = 1;
        exchange.Trigger();
    } else {
        ++gTState;
        std::vector<uint8_t> reply;
        const ReadOutcome outcome = exchange.Read(reply);
        // The page may have moved on while the exchange waited.
        if (generation == generation_ && open_) {
            std::optional<int32_t> raw;
            if (outcome == ReadOutcome::Sample) raw = RawCountOf(reply, channel_);
            if (raw) {
                field_ = std::to_string(*raw);
                changed = true;
                silentReads_ = 0;
                status_ = ReadingStatus::Reading;
            } else if (++silentReads_ >= kSilentReads) {
                status_ = outcome == ReadOutcome::NoSample ? ReadingStatus::NoSample : ReadingStatus::NoAnswer;
            }
        }
    }
    if (gTState > 3) gTState = 0;
    return changed;
}

} // namespace calibrate

/*
 * Starts the history download, sends each Step to the address path or the 0D page path, turns the
 * dialog's buttons into tag changes and runs the whole download for the dialog. Begin must come
 * first and is accepted only once, from Starting. Each Step then makes one exchange until End() is
 * not None; a tag moved off Running by Stop or Close ends it as Stopped. After a Complete end,
 * RunHistoryDownload keeps the event queue running until the tag leaves Running.
 */
#include "logger/history/Download.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "logger/Comm.h"
#include "logger/Main.h"
#include "logger/config.h"
#include "platform/Ticks.h"

const char* DownloadTagText(DownloadTag tag) {
    switch (tag) {
    case DownloadTag::Starting: return "Starting";
    case DownloadTag::Running: return "Running";
    case DownloadTag::Cancel: return "Cancel";
    case DownloadTag::Okay: return "Okay";
    }
    return "";
}

// ---- The download ----

bool HistoryDownload::Begin() {
    if (tag_ != DownloadTag::Starting) return false;
    tag_ = DownloadTag::Running;
    gHistory.Make();
    gHistoryCount = 0;
    // Clears the way, failures, ledger and held pages, so the run starts from nothing.
    run_ = Run{};
    // The channel counts come from command 0F, which admits 1..8 analog and
    // 0..2 pulse channels, so a record is 6..24 bytes and fits a page.
    run_.geometry = PageGeometry(NumAnalogChannels, NumDigitalChannels);
    run_.ledger.Reset(AnswerWindow(), AnswerOwedTime());
    run_.progressMax = recordCount_;
    return true;
}

std::chrono::steady_clock::duration HistoryDownload::AnswerOwedTime() {
    // With gCommTimeout at 10 ticks, ten time-outs give 100 ticks, below 150, so the bound is 150
    // ticks; at 20 ticks it is 200.
    return platform::TickLength() * std::max(kAnswerOwedTicks, kAnswerOwedTimeouts * gCommTimeout);
}

std::chrono::steady_clock::duration HistoryDownload::AnswerWindow() {
    return platform::TickLength() * (gCommTimeout + 3);
}

void HistoryDownload::CountFailure(bool resync) {
    ++run_.totalFailures;
    ++run_.consecutiveFailures;
    run_.resync = resync;
    // The counter is above 100 only on the 101st failure in a row.
    if (run_.consecutiveFailures > kMaxConsecutiveFailures) run_.end = DownloadEnd::Error;
}

DownloadEnd HistoryDownload::Continue() {
    // An end already taken stands; Stopped is set only over None.
    if (run_.end == DownloadEnd::None && tag_ != DownloadTag::Running) run_.end = DownloadEnd::Stopped;
    return run_.end;
}

DownloadEnd HistoryDownload::Step() {
    if (run_.end != DownloadEnd::None || tag_ != DownloadTag::Running) return Continue();
    // The way is checked once. A memory that has wrapped or is empty goes to the pages path, and
    // otherwise AddressStep makes the choice.
    if (run_.way == Way::Undecided && !ReadableByAddress(recordCount_, run_.geometry, DataWrapAroundFlag != 0))
        run_.way = Way::Pages;
    return run_.way == Way::Pages ? PageStep() : AddressStep();
}

void HistoryDownload::Stop() {
    if (tag_ == DownloadTag::Running) tag_ = DownloadTag::Cancel;
}

void HistoryDownload::Acknowledge() {
    if (tag_ == DownloadTag::Running && run_.end == DownloadEnd::Complete) tag_ = DownloadTag::Okay;
}

void HistoryDownload::Close() {
    if (run_.end == DownloadEnd::Complete) Acknowledge();
    else Stop();
}

DownloadEnd RunHistoryDownload(HistoryDownload& download) {
    if (!download.Begin()) return DownloadEnd::None;
    try {
        while (download.Step() == DownloadEnd::None) {
        }
    } catch (const std::exception&) {
        // The failure is rethrown unless error trapping is on.
        if (!gErrorTrapping) throw;
        download.Fail();
    }
    if (download.End() == DownloadEnd::Complete) {
        if (download.GetHooks().completed) download.GetHooks().completed();
        // The completion texts stay until Okay (or the close box, or Stop
        // pressed while the last page came). A closing program ends the wait.
        while (download.Tag() == DownloadTag::Running && !platform::WaitsAborted()) {
            platform::PumpUntil([&] { return download.Tag() != DownloadTag::Running; },
                                platform::Deadline(std::chrono::hours(1)));
        }
    }
    return download.End();
}

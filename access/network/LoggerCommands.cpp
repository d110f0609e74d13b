#include "access/network/LoggerCommands.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "access/network/BatchLog.h"
#include "access/core/ClientWindows.h"
#include "access/network/SamplingEngine.h"
#include "logger/Connect.h"
#include "logger/ErrorTrapping.h"
#include "logger/History.h"
#include "logger/MessageBoxRules.h"
#include "logger/cmd.h"
#include "logger_app/logic/MainState.h"

namespace multi {

// ---- Texts ----

std::string FirmwareVersionText(int version) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, version).ptr;
    return "Logger firmware version = " + std::string(digits, end);
}

std::string SyncTimeConfirmText(const std::string& caption) {
    return "Do you want to set the logger time to equal the system time?\r\n\r\n    Radio: " + caption;
}

std::string ClearHistoryConfirmText(const std::string& caption) {
    return "Are you sure you want to erase the history buffer?\r\n\r\n    Radio: " + caption;
}

BatchConfirmation BatchConfirmationOf(BatchRun run) {
    switch (run) {
    case BatchRun::GetSample: return {};
    case BatchRun::SyncTime:
        return {"Do you want to set the logger time to equal the system time\r\nfor all active client windows?",
                msgbox::kYesNo | msgbox::kInformation, kSyncTimeTitle};
    case BatchRun::ClearHistory:
        return {"WARNING: Are you sure that you want to clear the history data\r\n"
                "for all active client windows (this includes minimized windows)?",
                msgbox::kYesNo | msgbox::kExclamation, kClearHistoryTitle};
    case BatchRun::RestartSampling:
        return {"Do you want to restart sampling including alarm timers for all\r\n"
                "active client windows (this includes minimized windows)?",
                msgbox::kYesNo | msgbox::kExclamation, kRestartSamplingTitle};
    }
    return {};
}

std::string BatchOpeningText(BatchRun run, const std::string& caption) {
    const char* opening = "";
    switch (run) {
    case BatchRun::GetSample: opening = "Getting sample for client window "; break;
    case BatchRun::SyncTime: opening = "Syncing time for client window "; break;
    case BatchRun::ClearHistory: opening = "Clearing history for client window "; break;
    case BatchRun::RestartSampling: opening = "Restarting sampling for client window "; break;
    }
    return opening + caption + "...";
}

LogPlacement LogWindowPlacement(BatchRun run, double mainWidth, double logWidth, double leftPaneWidth,
                                double leftPaneHeight, double logHeight) {
    const bool sample = run == BatchRun::GetSample;
    const double leftMargin = sample ? 550 : 200;
    const double topMargin = sample ? 400 : 200;
    auto whole = [](double twips) {
        const double r = std::nearbyint(twips);
        return r < 0 ? 0 : static_cast<int>(r);
    };
    return {whole(mainWidth - logWidth - leftPaneWidth - leftMargin), whole(leftPaneHeight - logHeight - topMargin)};
}

// ---- Shared pieces of the commands ----

namespace {

// The guard of every command: false when it may not run; else gBusy is
// taken.
bool Guard() {
    if (gClientWindowCount == 0 || !gConnected || gSampleMode != 0 || gBusy) return false;
    gBusy = true;
    return true;
}

// A copy of the entry of a window (the book may change while the radio is
// routed), or false when it names none.
bool EntryOf(const ClientWindow& window, ClientEntry& entry) {
    const ClientEntry* e = ClientAt(window.ClientIndex);
    if (!e) return false;
    entry = *e;
    return true;
}

// The command's target, routed to: the window in slot gBatchWindow in a
// run's step, else the first active one; null when there is none, it names
// no entry, the radio could not be routed to it, or it closed meanwhile.
ClientWindow* RoutedTarget(CommandHost& host, bool batchStep, int& slot) {
    ClientWindow* target = batchStep ? ClientWindowAt(gBatchWindow) : ActiveClientWindow();
    ClientEntry entry;
    if (!target || !EntryOf(*target, entry)) return nullptr;
    slot = SlotOf(target);
    if (!host.SelectClient(entry)) return nullptr;
    if (!WindowStillIn(target, slot)) return nullptr;
    return target;
}

// A command on a client window: the active one, with the guard taken, or in
// a batch step the batch's window (the batch holds the guard). With the
// hourglass on, routes the radio to the window and runs body(target, slot);
// then, however it ends, the hourglass goes and, outside a batch, gBusy is
// free.
template <typename Body>
void OnClientWindow(CommandHost& host, bool batchStep, Body body) {
    if (!batchStep && !Guard()) return;
    host.Hourglass(true);
    Trapped(
        [&] {
            int slot = -1;
            ClientWindow* target = RoutedTarget(host, batchStep, slot);
            if (!target) return;
            body(target, slot);
        },
        [] {});
    host.Hourglass(false);
    if (!batchStep) gBusy = false;
}

// Reads the window's settings and makes them the shared state, then takes
// the hourglass away; false when the window closed meanwhile.
bool SharedSettingsOf(CommandHost& host, ClientWindow* target, int slot) {
    target->GetSettings();
    if (!WindowStillIn(target, slot)) return false;
    target->ClientSetSharedState();
    host.Hourglass(false);
    return true;
}

} // namespace

// ---- Signal Level ----

void LoggerCommands::SignalLevel() {
    OnClientWindow(host_, false, [&](ClientWindow* target, int) {
        const int clientIndex = target->ClientIndex;
        host_.Hourglass(false);
        host_.ShowSignalLevel(clientIndex);
    });
}

// ---- Get History ----

void LoggerCommands::GetHistory() {
    if (!Guard()) return;
    auto uploadError = [this] {
        host_.Hourglass(false);
        host_.Message(kUploadErrorText, msgbox::kOkOnly | msgbox::kCritical, kGetHistoryTitle);
    };
    Trapped(
        [&] {
            gHistoryCount = 0;
            host_.Hourglass(true);
            int slot = -1;
            ClientWindow* target = RoutedTarget(host_, false, slot);
            if (!target || !target->GetStatus() || !WindowStillIn(target, slot)) {
                uploadError();
                return;
            }
            host_.Hourglass(false);
            const long records = target->NumSamples();
            if (records == 0) {
                host_.Message(kNoHistoryText, msgbox::kOkOnly | msgbox::kInformation, kGetHistoryTitle);
                return;
            }
            if (!target->SettingsValid) {
                host_.Hourglass(true);
                target->GetSettings();
                host_.Hourglass(false);
                if (!WindowStillIn(target, slot)) return;
                if (!target->SettingsValid) {
                    host_.Message(kSettingsErrorText, msgbox::kOkOnly | msgbox::kInformation, kGetHistoryTitle);
                    return;
                }
            }
            target->ClientSetSharedState();
            const bool viewer = host_.RunHistoryDownload(records);
            if (!WindowStillIn(target, slot)) return;
            if (viewer && gHistoryCount > 0) {
                host_.Hourglass(true);
                target->GetStatus();
                host_.Hourglass(false);
                host_.ShowHistoryViewer(slot);
            }
            if (WindowStillIn(target, slot)) target->GetStatus();
        },
        uploadError);
    host_.Hourglass(false);
    gBusy = false;
}

// ---- Sync Time, Clear History, Restart Sampling ----

void LoggerCommands::SyncTime(bool batchStep) { RunStep(Step::SyncTime, batchStep); }
void LoggerCommands::ClearHistory(bool batchStep) { RunStep(Step::ClearHistory, batchStep); }
void LoggerCommands::RestartSampling(bool batchStep) { RunStep(Step::RestartSampling, batchStep); }

void LoggerCommands::RunStep(Step step, bool batchStep) {
    const BatchRun run = step == Step::SyncTime       ? BatchRun::SyncTime
                         : step == Step::ClearHistory ? BatchRun::ClearHistory
                                                      : BatchRun::RestartSampling;
    bool success = false;
    OnClientWindow(host_, batchStep, [&](ClientWindow* target, int slot) {
        const std::string caption = target->Caption();
        if (batchStep) {
            LogAppend(BatchOpeningText(run, caption));
        } else if (step == Step::SyncTime) {
            if (host_.Message(SyncTimeConfirmText(caption), msgbox::kYesNo | msgbox::kInformation,
                              kSyncTimeTitle) != msgbox::kYes)
                return;
        } else if (step == Step::ClearHistory) {
            if (host_.Message(ClearHistoryConfirmText(caption), msgbox::kYesNo | msgbox::kQuestion,
                              kClearHistoryTitle) != msgbox::kYes)
                return;
        }
        // The window may have closed while the question was open.
        if (!WindowStillIn(target, slot)) return;
        if (step != Step::RestartSampling && !target->SettingsValid) {
            target->GetSettings();
            if (!WindowStillIn(target, slot)) return;
            if (!target->SettingsValid) {
                if (!batchStep)
                    host_.Message(kSettingsErrorText, msgbox::kOkOnly | msgbox::kInformation,
                                  step == Step::SyncTime ? kSyncTimeTitle : kClearHistoryTitle);
                return;
            }
        }
        switch (step) {
        case Step::SyncTime:
            success = host_.SetLoggerClock(host_.NowStamp());
            if (!WindowStillIn(target, slot)) return;
            target->GetStatus();
            if (WindowStillIn(target, slot)) target->GetTime();
            break;
        case Step::ClearHistory:
            if (host_.ClearMemory() && WindowStillIn(target, slot)) success = target->GetStatus();
            break;
        case Step::RestartSampling:
            success = host_.RestartSampling();
            if (success && WindowStillIn(target, slot)) target->GetSettings();
            break;
        }
    });
    if (batchStep) LogAppend(success ? kLogOk : kLogFail);
}

// ---- Setup ----

void LoggerCommands::Setup() {
    OnClientWindow(host_, false, [&](ClientWindow* target, int slot) {
        if (!SharedSettingsOf(host_, target, slot)) return;
        host_.RunSetupEditor();
        if (!gBusy) gBusy = true;
        if (!WindowStillIn(target, slot)) return;
        host_.Hourglass(true);
        target->GetSettings();
    });
}

// ---- Reset Pulse Accumulators ----

void LoggerCommands::ResetPulseAccs() {
    bool reset = false;
    OnClientWindow(host_, false, [&](ClientWindow* target, int) {
        target->ResetPulseAccs();
        reset = true;
    });
    // Get Sample shows the cleared accumulators.
    if (reset) host_.GetSample();
}

// ---- Firmware Version ----

void LoggerCommands::FirmwareVersion() {
    OnClientWindow(host_, false, [&](ClientWindow* target, int slot) {
        if (!SharedSettingsOf(host_, target, slot)) return;
        host_.Message(FirmwareVersionText(gFirmwareVersion), msgbox::kOkOnly, kFirmwareVersionTitle);
    });
}

// ---- For All ----

void LoggerCommands::CallStep(BatchRun run) {
    switch (run) {
    case BatchRun::GetSample: host_.GetSample(); break;
    case BatchRun::SyncTime: SyncTime(true); break;
    case BatchRun::ClearHistory: ClearHistory(true); break;
    case BatchRun::RestartSampling: host_.RestartSamplingStep(); break;
    }
}

void LoggerCommands::RunForAll(BatchRun run) {
    if (!gConnected || gSampleMode != 0 || gBusy) return;
    gBusy = true;
    Trapped(
        [&] {
            if (gClientWindowCount == 0) {
                host_.Message(kNoClientsText, msgbox::kOkOnly | msgbox::kInformation, kNoClientsTitle);
                return;
            }
            const BatchConfirmation ask = BatchConfirmationOf(run);
            if (!ask.text.empty() && host_.Message(ask.text, ask.style, ask.title) != msgbox::kYes) return;
            host_.OpenBatchLog(run);
            bool completed = true;
            // The slots as they are now; a window opened during the run
            // waits for the next one.
            const int slots = static_cast<int>(gClientWindows.size());
            for (int slot = 0; slot < slots; ++slot) {
                if (!ClientWindowAt(slot)) continue;
                if (gLogOpen && host_.BatchCancelRequested()) {
                    LogAppend(kLogCancelled);
                    completed = false;
                    break;
                }
                if (host_.Closing()) {
                    completed = false;
                    break;
                }
                gBatch = true;
                gBatchWindow = slot;
                CallStep(run);
                gBatch = false;
            }
            if (completed) LogAppend(kLogDone);
            if (gLogOpen) host_.BatchRunEnded();
        },
        [] {});
    gBusy = false;
    gBatch = false;
}

} // namespace multi

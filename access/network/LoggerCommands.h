#pragma once
// The multi-logger program's commands on one remote logger (Signal Level,
// Get History, Sync Time, Clear History, Restart Sampling, Setup, Reset
// Pulse Accumulators, Firmware Version) and the For All runs that call a
// command's step for every open client window, writing their progress to
// the batch log.
//
// Every command opens with the same guard: it does nothing while no client
// window is open, the server radio was never connected, sampling runs or
// another command holds gBusy. It then holds gBusy, takes the first active
// client window as its target and routes the radio to its logger
// (SelectClient) before any exchange. A window closed while the command
// waits ends the command there.
//
// A For All run holds gBusy from start to end and calls the step of each
// open window (slot order) with gBatch set and gBatchWindow naming the
// slot; a step then skips the guard, its confirmation and its messages and
// writes its opening text and "OK" or "FAIL" to the batch log. The operator
// clicking a command meanwhile reaches the guard as usual (the command is
// not a step) and is refused by gBusy.
//
// What needs a window (message boxes, the hourglass, the modal windows, the
// log window, the sampling engine's Get Sample) goes through a CommandHost,
// so tests run the sequences against a script.
#include <string>

#include "access/core/AddressBook.h"

namespace multi {

// The For All runs.
enum class BatchRun {
    GetSample,
    SyncTime,
    ClearHistory,
    RestartSampling,
};

// ---- Messages (fixed English) ----
inline constexpr const char* kUploadErrorText = "Error: upload not successful!";
inline constexpr const char* kGetHistoryTitle = "Get History Data";
inline constexpr const char* kNoHistoryText = "No history in memory!";
inline constexpr const char* kSettingsErrorText = "Error: unable to read logger settings!";
inline constexpr const char* kSyncTimeTitle = "Synchronize Time";
inline constexpr const char* kClearHistoryTitle = "Clear History";
inline constexpr const char* kRestartSamplingTitle = "Restart Sampling";
inline constexpr const char* kFirmwareVersionTitle = "Firmware Version";
// "Logger firmware version = " and the version.
std::string FirmwareVersionText(int version);
// The single command's confirmations, naming the window's caption.
std::string SyncTimeConfirmText(const std::string& caption);
std::string ClearHistoryConfirmText(const std::string& caption);
// The For All run's confirmation and its style and title; an empty text
// for a run that asks nothing.
struct BatchConfirmation {
    std::string text;
    long style = 0;
    std::string title;
};
BatchConfirmation BatchConfirmationOf(BatchRun run);

// ---- The batch log's texts ----
// What a step writes before its window's exchange, with the caption.
std::string BatchOpeningText(BatchRun run, const std::string& caption);
inline constexpr const char* kLogOk = "OK\r\n";
inline constexpr const char* kLogFail = "FAIL\r\n";
inline constexpr const char* kLogCancelRequest = "\r\nCancel Request...\r\n";
inline constexpr const char* kLogCancelled = "\r\nOperation Cancelled\r\n";
inline constexpr const char* kLogDone = "Done\r\n";
inline constexpr const char* kLogCaption = "Multiple Client Operation Log";
inline constexpr const char* kLogCancelCaption = "Cancel";
inline constexpr const char* kLogCloseCaption = "Close";

// Where the log window goes when a run first loads it, in twips within the
// main window's client area: towards its lower right corner, clear of the
// left pane, by the run's margins; rounded to whole twips (halves to even),
// never negative.
struct LogPlacement {
    int left = 0;
    int top = 0;
};
LogPlacement LogWindowPlacement(BatchRun run, double mainWidth, double logWidth, double leftPaneWidth,
                                double leftPaneHeight, double logHeight);

// What the commands need from the windows.
class CommandHost {
public:
    virtual ~CommandHost() = default;
    // Routes the server radio to the entry's logger.
    virtual bool SelectClient(const ClientEntry& entry) = 0;
    // The main window's hourglass.
    virtual void Hourglass(bool on) = 0;
    // A message box; the result code of its button (msgbox::kYes ...).
    virtual long Message(const std::string& prompt, long style, const std::string& title) = 0;
    // The logger commands on the routed logger.
    virtual std::string NowStamp() = 0;
    virtual bool SetLoggerClock(const std::string& stamp) = 0;
    virtual bool ClearMemory() = 0;
    virtual bool RestartSampling() = 0;
    // Get Sample of the sampling engine (its own guard; in a run the window
    // in slot gBatchWindow, logging its outcome).
    virtual void GetSample() = 0;
    // The Restart Sampling run's step for the window in slot gBatchWindow:
    // the main window's cmdStartup_Click, which no control calls and which
    // calls RestartSampling as a step while gBatch is set.
    virtual void RestartSamplingStep() = 0;
    // The modal windows; each returns when it has closed.
    virtual void ShowSignalLevel(int clientIndex) = 0;
    // The history download of recordCount records: true when the viewer is
    // to open (records arrived, the download completed or was stopped).
    virtual bool RunHistoryDownload(long recordCount) = 0;
    virtual void ShowHistoryViewer(int slot) = 0;
    // The setup editor; it has set gBusy again when it returns.
    virtual void RunSetupEditor() = 0;
    // The batch log window: loaded (placed for the run when it was not),
    // shown, emptied with its button reading "Cancel", focused.
    virtual void OpenBatchLog(BatchRun run) = 0;
    // The operator asked the run to stop (read only while the log is open).
    virtual bool BatchCancelRequested() = 0;
    // The run has ended: the log's button reads "Close".
    virtual void BatchRunEnded() = 0;
    // The program is closing: a run stops before its next window.
    virtual bool Closing() = 0;
};

class LoggerCommands {
public:
    explicit LoggerCommands(CommandHost& host) : host_(host) {}

    // ---- Commands of the active window ----
    void SignalLevel();
    void GetHistory();
    void Setup();
    void ResetPulseAccs();
    void FirmwareVersion();
    // ---- Commands that are also a run's step (batchStep: called by the
    // run for the window in slot gBatchWindow) ----
    void SyncTime(bool batchStep = false);
    void ClearHistory(bool batchStep = false);
    void RestartSampling(bool batchStep = false);

    // ---- For All ----
    void RunForAll(BatchRun run);

private:
    enum class Step { SyncTime, ClearHistory, RestartSampling };
    void RunStep(Step step, bool batchStep);
    void CallStep(BatchRun run);

    CommandHost& host_;
};

} // namespace multi

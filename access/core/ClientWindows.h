#pragma once
// The client windows of the multi-logger program: one window per open
// address-book entry, each holding its logger's ClientRecord. The main
// window, the sampling engine, the per-logger commands and the signal-level
// meter drive a window only through ClientWindow; the window itself
// (access/clients, frmClient) implements it.
//
// Open windows sit in the slots of gClientWindows (from 0). A slot is freed
// (null) when its window closes; the next window takes the lowest free slot.
// An entry's WindowIndex names its window's slot, and the window's
// ClientIndex names its entry (from 1).
//
// Who does what:
// - the main window creates a window with NewClientWindow, puts it into the
//   lowest free slot, counts it in gClientWindowCount, shows its Widget() as
//   a sub-window of its MDI area, sets its caption, calls ResetDisplay and
//   sets ClientIndex (OpenClientWindow); a closed sub-window is deleted
//   once no command of the main window holds it any more;
// - the main window keeps Active: True for the window of the active
//   sub-window only;
// - the window calls ClientWindowUnloaded once when it closes (its
//   Form_Unload), which frees its slot, lowers the count and marks its entry
//   as having no window. It does not count itself in.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "logger/Main.h"

class QWidget;

namespace multi {

class ClientWindow {
public:
    ClientWindow() = default;
    virtual ~ClientWindow() = default;
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    // ---- Public variables ----
    // The window is the active child window.
    bool Active = false;
    // Display mode: 0 Small, 1 Medium, 2 Wide, 3 Meter, 4 Flow.
    int Mode = 1;
    // Its entry in gClients, from 1.
    int ClientIndex = 0;
    // True once GetSettings has succeeded; false again from the start of
    // every GetSettings until it succeeds.
    bool SettingsValid = false;

    // ---- Public procedures ----
    // None of them routes the radio: the caller has selected the logger
    // (SelectClient) before any that talks to it.
    virtual void ResetDisplay() = 0;
    // Status (0C) into the record, and its labels; the read's result.
    virtual bool GetStatus() = 0;
    // The record count of the last status read.
    virtual long NumSamples() = 0;
    // The record into the module-level settings variables, and back.
    virtual void ClientSetSharedState() = 0;
    virtual void ClientGetSharedState() = 0;
    // The record's channel counts into NumAnalogChannels and
    // NumDigitalChannels, which the sample decoder reads.
    virtual void ClientSetNumChannels() = 0;
    // The clock (00) into the record, and its labels; the read's result.
    virtual bool GetTime() = 0;
    // Resets the logger's pulse accumulators; the command's result.
    virtual bool ResetPulseAccs() = 0;
    // Reads and shows the logger's settings; sets SettingsValid on success.
    virtual bool GetSettings() = 0;
    // Takes gCurrentSample into the record's samples and shows them.
    virtual void SetDP() = 0;
    // The flow of a level (channel 1's units) by this logger's flow
    // settings and table; sets velocity.
    virtual double CalculateFlow(double level, double& velocity) = 0;

    // The caption: the entry's name.
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The text of the clock label (lblLoggerTime).
    virtual std::string LoggerTimeText() const = 0;

    // The window's widget. Deleting it deletes the window.
    virtual QWidget* Widget() = 0;
};

// Defined by the client windows (access/clients): a new client window,
// loaded but not yet shown.
ClientWindow* NewClientWindow();

// ---- The window table ----
extern std::vector<ClientWindow*> gClientWindows;
// How many windows are open (the slots that hold one).
extern int gClientWindowCount;
// The window in a slot, or null for a free slot or one out of range.
ClientWindow* ClientWindowAt(int slot);
// The first open window, from slot 0 up, whose Active is set; null for none.
ClientWindow* ActiveClientWindow();
// Its slot, or -1.
int SlotOf(const ClientWindow* window);

// Puts a new window into the lowest free slot (growing the table when none
// is free), counts it and returns the slot.
int AddClientWindow(ClientWindow* window);
// A closing window: frees its slot and lowers the count (nothing when the
// window holds no slot, so a second call is harmless); when its ClientIndex
// names an entry, that entry gets no window (WindowIndex -1, state 2) and
// its list icon 2.
void ClientWindowUnloaded(ClientWindow& window);

// ---- The main window's services to the client windows ----
// The sample last decoded by the sampling engine, shared by all windows;
// SetDP takes it. "No sample": empty time text, every value -1.
extern DataPoint gCurrentSample;

// Opens the client menu (ClientPopUp) at the mouse, its Sample
// Continuously item captioned for the sampling mode. The window calls it
// once it has made itself the only active one (ShowClientMenu).
void ShowClientPopupMenu();

// The main window installs these (nothing happens without them).
void SetClientPopupMenuHandler(std::function<void()> handler);
// Sets the small icon of list item `entry` (from 1).
void SetClientListIconHandler(std::function<void(int entry, int icon)> handler);
void SetClientListIcon(int entry, int icon);

} // namespace multi

/*
 * Keeps the table of open client windows and finds a window by slot or by its Active flag. It also
 * passes menu and list-icon requests to handlers that the main window installs. Adding a window
 * reuses the lowest null slot; unloading nulls the slot and releases the window's address-book
 * entry.
 */
#include "access/core/ClientWindows.h"

#include <algorithm>

#include "access/core/AddressBook.h"

namespace multi {

std::vector<ClientWindow*> gClientWindows;
int gClientWindowCount = 0;
DataPoint gCurrentSample;

namespace {
std::function<void()> gPopupMenuHandler;
std::function<void(int, int)> gListIconHandler;
} // namespace

ClientWindow* ClientWindowAt(int slot) {
    if (slot < 0 || slot >= static_cast<int>(gClientWindows.size())) return nullptr;
    return gClientWindows[static_cast<size_t>(slot)];
}

ClientWindow* ActiveClientWindow() {
    for (ClientWindow* w : gClientWindows)
        if (w && w->Active) return w;
    return nullptr;
}

int SlotOf(const ClientWindow* window) {
    if (!window) return -1;
    const auto it = std::find(gClientWindows.begin(), gClientWindows.end(), window);
    return it == gClientWindows.end() ? -1 : static_cast<int>(it - gClientWindows.begin());
}

int AddClientWindow(ClientWindow* window) {
    // The lowest free slot is taken first, and the table grows only when every slot is in use, so
    // slots already held never shift.
    auto it = std::find(gClientWindows.begin(), gClientWindows.end(), nullptr);
    if (it == gClientWindows.end()) it = gClientWindows.insert(gClientWindows.end(), nullptr);
    *it = window;
    ++gClientWindowCount;
    return static_cast<int>(it - gClientWindows.begin());
}

void ClientWindowUnloaded(ClientWindow& window) {
    // The slot that holds this window is freed whatever its entry says: an
    // entry deleted or moved meanwhile must not leave the table pointing at
    // a window that is gone.
    const int slot = SlotOf(&window);
    if (slot < 0) return;
    gClientWindows[static_cast<size_t>(slot)] = nullptr;
    // Guarded so that the count never drops below zero.
    if (gClientWindowCount > 0) --gClientWindowCount;
    ClientEntry* entry = ClientAt(window.ClientIndex);
    // The entry is released only while it still names this slot. After SwapEntries or a deletion,
    // ClientIndex may name an entry that belongs to another window or to none.
    if (!entry || entry->WindowIndex != slot) return;
    entry->WindowIndex = -1;
    entry->State = kEntryNoWindow;
    SetClientListIcon(window.ClientIndex, kEntryNoWindow);
}

void ShowClientPopupMenu() {
    if (gPopupMenuHandler) gPopupMenuHandler();
}

void SetClientPopupMenuHandler(std::function<void()> handler) { gPopupMenuHandler = std::move(handler); }

void SetClientListIconHandler(std::function<void(int, int)> handler) { gListIconHandler = std::move(handler); }

void SetClientListIcon(int entry, int icon) {
    // Without an installed handler the request is dropped.
    if (gListIconHandler) gListIconHandler(entry, icon);
}

} // namespace multi

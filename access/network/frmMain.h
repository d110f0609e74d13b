#pragma once
// frmMain: the multi-logger program's main window. A multiple-document
// window whose child windows are the client windows, with the seven command
// buttons along the top (Picture1), the server radio's status below them
// (pctTop), and the address book's client list on the left (pctLeft).
//
// Loading it starts the program (settings, flume and weir lists, timers, the
// connect dialog, the address book); closing it saves the settings, returns
// the server radio to data mode, closes the port and every other window.
// Closing is refused while a frame or radio exchange runs (gCommBusy);
// while a command waits between exchanges, the close ends its waits and
// runs once the command has unwound.
//
// Its first timer counts the ticks of every wait, closes an idle port and
// keeps the status, the enabled commands and the list icons up to date; the
// second runs the sampling engine.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "access/core/AddressBook.h"
#include "access/core/ClientWindows.h"
#include "access/network/SamplingEngine.h"
#include "logger_app/HandlerScope.h"
#include "logger_app/logic/MainLogic.h"

class QAction;
class QMimeData;

namespace multi {

class frmLog;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(mainwindow::Version version, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up. Ends by queueing the connect dialog, after which the
    // address book is loaded.
    void MDIForm_Load();

    // ---- Commands ----
    void cmdConnect_Click();
    // Get Sample of the active window. Refused while an all-windows run
    // goes on: a run's steps call Sampling().GetSample() with gBatch set.
    void cmdGetSettings_Click();
    void cmdSampleContinuously_Click();  // Sample Continuously / Stop Sampling / Stop Auto Update
    void mnuAutoUpdateFACW_Click();      // Update All Client Windows Every Minute
    void mnuViewClient_Click();          // the selected entry's window, opened or brought forward
    void mnuLaunchHelp_Click();
    void mnuAbout_Click();
    void mnuExit_Click();

    // ---- Address-book commands (frmMainCommands.cpp) ----
    void mnuAddClient_Click();
    void mnuEditClient_Click();
    void mnuDeleteClient_Click();
    void mnuLoadAddressbook_Click();
    void mnuNewAddressBook_Click();
    // The Client menu's "From List" items: the entry chosen in a list of its
    // own is selected in the client list; false for none.
    bool ChooseClient();
    // The client list's item (from 1) under y of its viewport.
    int ListIndexAt(int y) const;
    // Dragging over the client list selects the item under the pointer.
    void lvwClients_OLEDragOver(const QPoint& pos);
    // A drop on the client list exchanges the dragged entry (the list's row
    // draggedRow, from 0, or -1 for a drag from elsewhere: the first item
    // with the dropped text) with the entry under pos.
    void lvwClients_OLEDragDrop(const QMimeData* data, int draggedRow, const QPoint& pos);

    // ---- Per-logger commands on the active client window ----
    void cmdSignalLevel_Click();
    void cmdGetHistory_Click();
    void cmdSyncTime_Click();
    void cmdClearHistory_Click();
    void cmdSetup_Click();
    // Restart Sampling: no control calls it; its For All run calls it as the
    // step of each window, with gBatch set.
    void cmdStartup_Click();
    void mnuClientResetPulseAccs_Click();
    void mnuClientFirmwareVersion_Click();

    // ---- For All runs, with the batch log ----
    void mnuGetSettingsFACW_Click();
    void mnuSyncFACW_Click();
    void mnuClearHistoryFACW_Click();
    void mnuStartupFACW_Click();
    // The batch log window while it is loaded, else null.
    frmLog* BatchLogWindow() const;

    // A mouse button released over the client list: the right one opens the
    // list's menu; any other opens the selected entry's window or brings it
    // forward (restoring it when minimized).
    void lvwClients_MouseUp(Qt::MouseButton button, const QPoint& pos);

    // Creates the client window of an entry in the lowest free slot, shows
    // it with the entry's name as caption and a blank display; the slot.
    // -1 when no window could be made.
    int OpenClientWindow(const ClientEntry& entry);

    // ---- The address book in the list ----
    // Replaces the book in memory by the file at path (none for ""), shows
    // its title and rebuilds the list. A book that cannot be read is named
    // (unless the start-up named it just now) and leaves no book in use;
    // its path stays in AddressBook, the user's choice, until another is
    // chosen.
    void LoadAddressBook(const std::string& path);
    // True when the table was read from the file that AddressBook names, so
    // that a change of the table may be written to it.
    bool BookInUse() const { return !AddressBook.empty() && AddressBook == bookInUse_; }
    // The table as the file holds it, taken before a change.
    struct BookBefore {
        std::vector<ClientEntry> clients;
        int sampleClient = 0;
    };
    BookBefore BookAsSaved() const;
    // Writes the table after a change. When the write fails the table, the
    // list and the client windows go back to before (what the file still
    // holds) and the error is shown. confirm: the "updated" message after a
    // write that succeeded.
    bool SaveChangedBook(const BookBefore& before, bool confirm);
    // One item per entry: its name and its state's icon.
    void RefreshClientList();
    // Closes every client window and every other window but this one.
    void UnloadOtherWindows();

    // ---- Timers ----
    void Timer1_Timer();
    void Timer2_Timer();

    // Where client windows come from (NewClientWindow in the program; tests
    // give their own).
    void SetClientWindowFactory(std::function<ClientWindow*()> factory) { factory_ = std::move(factory); }

    // Marks a running command, sampling step or modal window of the main
    // window: while one lives, a close ends the waits and is carried out
    // when the last has gone, and closed client windows are deleted only
    // then. Every command that may wait holds one.
    [[nodiscard]] HandlerScope Handling();

    bool ShutDownDone() const { return shutDown_; }
    bool HandlerRunning() const { return handlerDepth_ > 0; }
    SamplingEngine& Sampling() { return engine_; }
    // The sub-window that shows a client window, or null.
    QMdiSubWindow* SubWindowOf(ClientWindow* window) const;

    // ---- Controls (object names as in the window design) ----
    QWidget* Picture1 = nullptr; // the command buttons
    QWidget* pctTop = nullptr;   // the server radio's status
    QWidget* pctLeft = nullptr;  // the client list
    QMdiArea* mdiArea = nullptr;
    QListWidget* lvwClients = nullptr;
    QLabel* lblAddressBook = nullptr;
    QLineEdit* txtServerState = nullptr;
    QLineEdit* txtSystemID = nullptr;
    QLineEdit* txtComPort = nullptr;
    QLabel* lblSystemID = nullptr;
    QLabel* lblComPort = nullptr;
    QPushButton* cmdConnect = nullptr;
    QPushButton* cmdGetSettings = nullptr;
    QPushButton* cmdSampleContinuously = nullptr;
    QPushButton* cmdSignalLevel = nullptr;
    QPushButton* cmdGetHistory = nullptr;
    QPushButton* cmdClearHistory = nullptr;
    QPushButton* cmdSyncTime = nullptr;
    QPushButton* cmdSetup = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    // Menus. The address-book, per-logger and For All commands other than
    // those above are connected where they are defined.
    QMenu* mnuFile = nullptr;
    QAction* mnuLoadAddressbook = nullptr;
    QAction* mnuNewAddressBook = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuClient = nullptr;
    QAction* mnuAddClient2 = nullptr;
    QAction* mnuEditClient2 = nullptr;
    QAction* mnuViewClient2 = nullptr;
    QAction* mnuDeleteClient2 = nullptr;
    QMenu* mnuForAll = nullptr;
    QAction* mnuGetSampleFACW = nullptr;
    QAction* mnuAutoUpdateFACW = nullptr;
    QAction* mnuClearHistoryFACW = nullptr;
    QAction* mnuSyncTimeFACW = nullptr;
    QAction* mnuRestartSamplingFACW = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuLaunchHelp = nullptr;
    QAction* mnuAbout = nullptr;
    // "ClientsPopUp": the list's right-click menu.
    QMenu* mnuClientS = nullptr;
    QAction* mnuAddClient = nullptr;
    QAction* mnuEditClient = nullptr;
    QAction* mnuViewClient = nullptr;
    QAction* mnuDeleteClient = nullptr;
    // "ClientPopUp": a client window's right-click menu.
    QMenu* mnuClientPopup = nullptr;
    QAction* mnuClientGetSettings = nullptr;
    QAction* mnuClientSampleContinuously = nullptr;
    QAction* mnuClientSignalLevel = nullptr;
    QAction* mnuClientGetHistory = nullptr;
    QAction* mnuClientClearHistory = nullptr;
    QAction* mnuClientSyncTime = nullptr;
    QAction* mnuClientSetup = nullptr;
    QAction* mnuClientFirmwareVersion = nullptr;
    QAction* mnuClientResetPulseAccs = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The list's height: the window's less the list margin, at least the
    // least list height.
    void ListToFoot();

private:
    class Host;
    class ClientSubWindow;
    friend class ClientSubWindow;
    // The address-book, per-logger and For All commands (frmMainCommands.cpp).
    class CommandsHost;
    friend class CommandsHost;
    CommandsHost* commands_ = nullptr; // a child object
    void ConnectCommands();

    void BuildWindow();
    QWidget* BuildCommandButtons(QWidget* central);
    QWidget* BuildServerStatus(QWidget* central);
    QHBoxLayout* BuildClientPane(QWidget* central);
    void BuildMenus();
    void BuildPopupMenus();
    void ConnectWindowCommands();
    void BuildTimers();
    void DisableCommandsUntilStartup();
    void StartupConnect();
    void NameBookNotRead();
    void Form_Unload();
    void UpdateServerStatus();
    void ApplyShellView();
    void ApplyEntryStates();
    void SubWindowActivated(QMdiSubWindow* sub);
    void SubWindowClosed(QMdiSubWindow* sub);
    void DisposeClosedWindows();
    void FillWindowMenu();
    void ShowClientMenu();
    void SetListIcon(int entry, int icon);
    void SetBusyCursor(bool on);
    long Message(const std::string& prompt, long style, const std::string& title);

    mainwindow::Version version_;
    std::unique_ptr<Host> host_;
    SamplingEngine engine_;
    std::function<ClientWindow*()> factory_;
    std::vector<QMdiSubWindow*> closedWindows_;
    std::string helpFile_;
    int listMargin_ = 0;    // ListMargin, pixels
    int minListHeight_ = 0; // MinListHeight, pixels
    std::string bookInUse_;  // the file the table was read from; "" for none
    std::string bookNamed_;  // a book named as not read at start-up
    int handlerDepth_ = 0;
    bool closePending_ = false;
    bool shutDown_ = false;
};

} // namespace multi

// The main window's commands beyond its shell: the address-book commands
// (add, edit, delete, choose from a list, drag and drop, load and create a
// book), the per-logger commands on the active client window, and the For
// All runs with their batch log. The sequences of the per-logger commands
// and of the runs are LoggerCommands'; this file gives them the windows.
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QMouseEvent>
#include <cmath>
#include <exception>

#include "access/clients/ClientHistoryWindows.h"
#include "access/clients/ClientSetup.h"
#include "access/network/BatchLog.h"
#include "access/network/BookFileDialog.h"
#include "access/network/ClientEntryRules.h"
#include "access/network/LoggerCommands.h"
#include "access/network/MainShell.h"
#include "access/network/frmClientWizard.h"
#include "access/network/frmLog.h"
#include "access/network/frmMain.h"
#include "access/network/frmSelectClient.h"
#include "access/network/frmSignalLevel.h"
#include "logger/ErrorTrapping.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/cmd.h"
#include "logger/windows/QtText.h"
#include "logger/windows/Twips.h"
#include "logger_app/logic/MainState.h"
#include "platform/TextHelpers.h"
#include "platform/UserFolders.h"

namespace multi {

namespace {

using windowparts::kTwipsPerPixel;
using windowparts::Px;
// Converts pixels to twips by multiplying by kTwipsPerPixel. The batch log placement works in
// twips, and Px turns its result back into pixels.
double Twips(int pixels) { return pixels * kTwipsPerPixel; }
// Added to the main window's position, after Px, to place the select-client dialog in
// ChooseClient.
constexpr int kSelectClientOffset = 1000; // twips right of and below the main window's corner
// Given to the new log frame through Px before it is placed. The placement then reads the frame's
// real size back in twips.
constexpr int kLogWidth = 6600;           // the batch log window, twips
constexpr int kLogHeight = 4200;

// A function-local static, made on first use and shared by SetBookFileDialogHook and
// ChooseBookFile. While it holds no callable, the real file dialog is shown.
BookFileDialogHook& DialogHook() {
    static BookFileDialogHook hook;
    return hook;
}

// The book dialogs open in the folder of the book last chosen, or of the
// book in use.
std::string BookFolder() { return platform::DialogFolder(platform::FileKind::AddressBook, AddressBook); }

// Save mode accepts any file name, so a new book can be named. Open mode accepts only existing
// files. When a typed name has no suffix, Qt appends "tvb".
std::optional<std::string> ShowBookFileDialog(QWidget* parent, const BookFileDialog& d) {
    QFileDialog dialog(parent, Q(d.title), Q(d.folder));
    dialog.setNameFilter(Q(d.filter));
    dialog.setDefaultSuffix(QStringLiteral("tvb"));
    if (d.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Cancel, or no selection, gives nullopt. Otherwise the first selected file is returned,
    // converted by S.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return S(dialog.selectedFiles().constFirst());
}

} // namespace

// ---- The book file dialogs ----

void SetBookFileDialogHook(BookFileDialogHook hook) { DialogHook() = std::move(hook); }

// A set hook takes the place of the dialog. Any chosen path is recorded under the address-book
// kind before the caller checks it, even one that is later refused as unreadable.
std::optional<std::string> ChooseBookFile(QWidget* parent, const BookFileDialog& d) {
    std::optional<std::string> chosen = DialogHook() ? DialogHook()(d) : ShowBookFileDialog(parent, d);
    if (chosen) platform::RememberDialogFile(platform::FileKind::AddressBook, *chosen);
    return chosen;
}

// ---- What the commands need from this window ----

class frmMain::CommandsHost : public QObject, public CommandHost {
public:
    // Owned by the main window as a QObject child. commands_ is declared after w_, so w_ is set
    // before LoggerCommands is built with this host.
    explicit CommandsHost(frmMain* w) : QObject(w), w_(w), commands_(*this) {}

    LoggerCommands& Commands() { return commands_; }

    // Returns what multi::SelectClient reports for the copied entry.
    bool SelectClient(const ClientEntry& entry) override {
        const ClientEntry copy = entry; // the book may change while the radio is routed
        return multi::SelectClient(copy);
    }
    // Hourglass and Message go to the main window, so LoggerCommands never touches widgets itself.
    void Hourglass(bool on) override { w_->SetBusyCursor(on); }
    long Message(const std::string& prompt, long style, const std::string& title) override {
        return w_->Message(prompt, style, title);
    }
    std::string NowStamp() override { return ::NowStamp(); }
    bool SetLoggerClock(const std::string& stamp) override { return ::SetLoggerClock(stamp); }
    bool ClearMemory() override { return ::ClearMemory(); }
    bool RestartSampling() override { return ::RestartSampling(); }
    // The sampling engine's GetSample is called directly. The Restart Sampling step instead goes
    // through cmdStartup_Click, which takes its own Handling scope and reads gBatch.
    void GetSample() override { w_->engine_.GetSample(); }
    void RestartSamplingStep() override { w_->cmdStartup_Click(); }
    // Runs the meter modally for one client. STATE is set to kNotStarted both before exec and
    // after it returns, so the meter's state is left not started however the dialog ended.
    void ShowSignalLevel(int clientIndex) override {
        frmSignalLevel meter(w_);
        meter.ClientIndex = clientIndex;
        meter.DisplayClient();
        meter.STATE = frmSignalLevel::kNotStarted;
        meter.nextFlag = false;
        meter.exec();
        meter.STATE = frmSignalLevel::kNotStarted;
    }
    // The history download, viewer and setup editor all get the main window as parent. The setup
    // editor also gets the program's version triple.
    bool RunHistoryDownload(long recordCount) override { return multi::RunHistoryDownload(w_, recordCount); }
    void ShowHistoryViewer(int slot) override { multi::ShowHistoryViewer(w_, slot); }
    void RunSetupEditor() override {
        multi::RunSetupEditor(w_, {w_->version_.major, w_->version_.minor, w_->version_.revision});
    }
    void OpenBatchLog(BatchRun run) override;
    // When no log window is loaded there is nothing to press, so a run is never cancelled this
    // way.
    bool BatchCancelRequested() override { return Log() && log_->Cancel; }
    void BatchRunEnded() override {
        // Changes the log's button caption only while the log is still loaded.
        if (Log()) log_->cmdClose->setText(QString::fromLatin1(kLogCloseCaption));
    }
    // True once a close is pending or shutdown is done. LoggerCommands can use it to stop between
    // exchanges.
    bool Closing() override { return w_->closePending_ || w_->shutDown_; }

    // The batch log window while it is loaded.
    frmLog* Log() const { return log_ && log_->Loaded() ? log_.data() : nullptr; }
    // Unloads it (Load and New close every window).
    void UnloadLog() {
        // The frame is deleted on close, together with its frmLog. The QPointers then go null,
        // Log() returns null, and the next run builds a new log.
        if (logFrame_) logFrame_->close();
    }

    // The row the mouse pressed on last: the item a drag takes.
    int draggedRow = -1;
    // The client list's viewport, whose mouse and drag events are watched.
    void WatchList(QWidget* viewport) {
        // Qt sends a list's mouse and drag events to its viewport, so the filter is installed
        // there rather than on the list.
        viewport_ = viewport;
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // log_, logFrame_ and viewport_ are QPointers, so they read null once their object is deleted.
    frmMain* w_;
    LoggerCommands commands_;
    QPointer<frmLog> log_;
    QPointer<QMdiSubWindow> logFrame_;
    QPointer<QWidget> viewport_;
};

// A loaded log is reused. Only the first run, or one after the log was closed, creates and places
// a new frame.
void frmMain::CommandsHost::OpenBatchLog(BatchRun run) {
    if (!Log()) {
        // Made without a parent; setWidget hands it to the frame, which deletes it.
        auto* log = new frmLog;
        auto* frame = new QMdiSubWindow(w_->mdiArea);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setWidget(log);
        frame->setWindowTitle(log->windowTitle());
        w_->mdiArea->addSubWindow(frame);
        // Sized before placement, because LogWindowPlacement takes the frame's width and height.
        frame->resize(Px(kLogWidth), Px(kLogHeight));
        // Towards the lower right corner of the area beside the client list.
        const LogPlacement at = LogWindowPlacement(run, Twips(w_->width()), Twips(frame->width()),
                                                   Twips(w_->pctLeft->width()), Twips(w_->pctLeft->height()),
                                                   Twips(frame->height()));
        // The placement's left and top are in twips and are converted back with Px.
        frame->move(Px(at.left), Px(at.top));
        log_ = log;
        logFrame_ = frame;
    }
    // showNormal restores a minimized log. Reset clears it before each run, and the log is then
    // activated and focused.
    logFrame_->showNormal();
    log_->Reset();
    w_->mdiArea->setActiveSubWindow(logFrame_);
    log_->setFocus();
}

// Only the watched viewport is handled; every other object's events go to the base filter.
bool frmMain::CommandsHost::eventFilter(QObject* watched, QEvent* e) {
    // Compared by address only: the list may be on its way out.
    if (!viewport_ || watched != viewport_) return QObject::eventFilter(watched, e);
    switch (e->type()) {
    // Records the row pressed on, from 0, so a later drop from this list knows its source. A press
    // on empty space records -1.
    case QEvent::MouseButtonPress: {
        const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
        QListWidgetItem* item = w_->lvwClients->itemAt(at);
        draggedRow = item ? w_->lvwClients->row(item) : -1;
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* d = static_cast<QDragMoveEvent*>(e);
        // A drag from elsewhere is accepted only when it carries text, since a foreign drop is
        // matched by its text. The filter consumes rejected drags.
        if (d->source() != w_->lvwClients && !d->mimeData()->hasText()) {
            d->ignore();
            return true;
        }
        // Only DragMove moves the selection under the pointer. DragEnter is just accepted.
        if (e->type() == QEvent::DragMove) w_->lvwClients_OLEDragOver(d->position().toPoint());
        d->setDropAction(Qt::MoveAction);
        d->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        // A drop from outside the list passes -1, even when an earlier press inside recorded a
        // row.
        const int row = d->source() == w_->lvwClients ? draggedRow : -1;
        w_->lvwClients_OLEDragDrop(d->mimeData(), row, d->position().toPoint());
        // The list itself moves nothing: the table is exchanged and rebuilt.
        d->setDropAction(Qt::IgnoreAction);
        d->accept();
        return true;
    }
    default: break;
    }
    // Presses fall through to here as well, so the list still gets them and can start its drag.
    return QObject::eventFilter(watched, e);
}

// ---- Connections ----

void frmMain::ConnectCommands() {
    // Builds the host and reads the menus, buttons and lvwClients, so those must already exist
    // when this runs.
    commands_ = new CommandsHost(this);

    // The address book.
    connect(mnuLoadAddressbook, &QAction::triggered, this, &frmMain::mnuLoadAddressbook_Click);
    connect(mnuNewAddressBook, &QAction::triggered, this, &frmMain::mnuNewAddressBook_Click);
    connect(mnuAddClient2, &QAction::triggered, this, &frmMain::mnuAddClient_Click);
    connect(mnuAddClient, &QAction::triggered, this, &frmMain::mnuAddClient_Click);
    connect(mnuEditClient, &QAction::triggered, this, &frmMain::mnuEditClient_Click);
    connect(mnuDeleteClient, &QAction::triggered, this, &frmMain::mnuDeleteClient_Click);
    // The Client menu's versions first pick an entry with ChooseClient. The shared command then
    // acts on the list's current, selected item.
    connect(mnuEditClient2, &QAction::triggered, this, [this] {
        if (ChooseClient()) mnuEditClient_Click();
    });
    connect(mnuViewClient2, &QAction::triggered, this, [this] {
        if (ChooseClient()) mnuViewClient_Click();
    });
    connect(mnuDeleteClient2, &QAction::triggered, this, [this] {
        if (ChooseClient()) mnuDeleteClient_Click();
    });

    // Drag and drop within the client list.
    lvwClients->setDragEnabled(true);
    // Drops are enabled both on the list and on its viewport, where the drag events arrive.
    lvwClients->setAcceptDrops(true);
    lvwClients->viewport()->setAcceptDrops(true);
    lvwClients->setDragDropMode(QAbstractItemView::DragDrop);
    // No indicator is shown, since a drop swaps two entries instead of inserting between rows.
    lvwClients->setDropIndicatorShown(false);
    commands_->WatchList(lvwClients->viewport());

    // The per-logger commands: buttons and the client menu.
    connect(cmdSignalLevel, &QPushButton::clicked, this, &frmMain::cmdSignalLevel_Click);
    connect(cmdGetHistory, &QPushButton::clicked, this, &frmMain::cmdGetHistory_Click);
    connect(cmdClearHistory, &QPushButton::clicked, this, &frmMain::cmdClearHistory_Click);
    connect(cmdSyncTime, &QPushButton::clicked, this, &frmMain::cmdSyncTime_Click);
    connect(cmdSetup, &QPushButton::clicked, this, &frmMain::cmdSetup_Click);
    connect(mnuClientSignalLevel, &QAction::triggered, this, &frmMain::cmdSignalLevel_Click);
    connect(mnuClientGetHistory, &QAction::triggered, this, &frmMain::cmdGetHistory_Click);
    connect(mnuClientClearHistory, &QAction::triggered, this, &frmMain::cmdClearHistory_Click);
    connect(mnuClientSyncTime, &QAction::triggered, this, &frmMain::cmdSyncTime_Click);
    connect(mnuClientSetup, &QAction::triggered, this, &frmMain::cmdSetup_Click);
    connect(mnuClientFirmwareVersion, &QAction::triggered, this, &frmMain::mnuClientFirmwareVersion_Click);
    connect(mnuClientResetPulseAccs, &QAction::triggered, this, &frmMain::mnuClientResetPulseAccs_Click);

    // For All.
    connect(mnuGetSampleFACW, &QAction::triggered, this, &frmMain::mnuGetSettingsFACW_Click);
    connect(mnuSyncTimeFACW, &QAction::triggered, this, &frmMain::mnuSyncFACW_Click);
    connect(mnuClearHistoryFACW, &QAction::triggered, this, &frmMain::mnuClearHistoryFACW_Click);
    connect(mnuRestartSamplingFACW, &QAction::triggered, this, &frmMain::mnuStartupFACW_Click);
}

// ---- Add, edit, delete ----

void frmMain::mnuAddClient_Click() {
    // The scope lives for the whole command. A close that arrives while a page is open is
    // therefore carried out only after the command returns.
    const HandlerScope scope = Handling();
    Trapped([this] {
        // Without a book read from the file AddressBook names, nothing could be saved, so adding
        // is refused.
        if (!BookInUse()) {
            Message(kNoBookText, msgbox::kOkOnly, kNoBookTitle);
            return;
        }
        std::string name;
        {
            // Each page lives in its own block, so page 1 is destroyed before page 2 opens.
            frmAddClient1 page(this);
            page.exec();
            if (page.Tag != "NEXT" || closePending_) return;
            name = TrimBlanks(S(page.txtClientRadioName->text()));
        }
        uint8_t channel = 0;
        std::array<uint8_t, 6> mac{};
        {
            frmAddClient2 page(this);
            page.exec();
            if (page.Tag != "FINISH" || closePending_) return;
            // The channel and the first three MAC bytes become the defaults for the next add. This
            // happens even when the radio is then refused as a duplicate.
            channel = HexBoxByte(S(page.txtChannel->text()));
            gDefaultChannel = channel;
            for (size_t i = 0; i < 6; ++i) mac[i] = HexBoxByte(S(page.txtMAC[i]->text()));
            for (size_t i = 0; i < 3; ++i) gDefaultMacPrefix[i] = mac[i];
        }
        // FindSameRadio gives the entry number, from 1, of a radio with the same channel and MAC,
        // or 0 for none.
        if (const int same = FindSameRadio(gClients, channel, mac)) {
            Message(SameRadioText(ClientAt(same)->Name), msgbox::kOkOnly | msgbox::kExclamation, kSameRadioTitle);
            return;
        }
        // Page 1 let no such name through; the book must stay readable.
        if (name.empty() || !WritableClientName(name)) return;
        // The snapshot is taken before push_back, so a failed write can restore the table, the
        // list and the windows.
        const BookBefore before = BookAsSaved();
        gClients.push_back(NewEntry(name, channel, mac));
        RefreshClientList();
        SaveChangedBook(before, true);
    });
}

// i is the entry number from 1: list row 0 is entry 1.
void frmMain::mnuEditClient_Click() {
    const HandlerScope scope = Handling();
    Trapped([this] {
        QListWidgetItem* item = lvwClients->currentItem();
        if (!item || !item->isSelected()) return;
        const int i = lvwClients->row(item) + 1;
        const ClientEntry* entry = ClientAt(i);
        if (!entry) return;
        frmEditClient dialog(this);
        dialog.Fill(*entry);
        // Any way of closing the dialog other than Finish leaves "CANCEL", which the check below
        // refuses.
        dialog.Tag = "CANCEL";
        dialog.exec();
        if (dialog.Tag != "FINISH" || closePending_) return;
        // The entry is looked up again, because the table may have changed while the modal dialog
        // was open.
        ClientEntry* e = ClientAt(i);
        const std::string name(TrimBlanks(S(dialog.txtClientRadioName->text())));
        // The dialog let no such name through; the book must stay readable.
        if (!e || !WritableClientName(name)) return;
        const BookBefore before = BookAsSaved();
        e->Name = name;
        // Only this row's text is changed; the list is not rebuilt.
        if (QListWidgetItem* it = lvwClients->item(i - 1)) it->setText(Q(name));
        if (e->WindowIndex != -1) {
            if (ClientWindow* w = ClientWindowAt(e->WindowIndex)) {
                w->SetCaption(name);
                if (QMdiSubWindow* sub = SubWindowOf(w)) sub->setWindowTitle(Q(name));
            }
        }
        // The channel and MAC are set after the snapshot, so a failed write also undoes them along
        // with the name.
        e->Channel = HexBoxByte(S(dialog.txtChannel->text()));
        for (size_t k = 0; k < 6; ++k) e->Mac[k] = HexBoxByte(S(dialog.txtMAC[k]->text()));
        SaveChangedBook(before, true);
    });
}

void frmMain::mnuDeleteClient_Click() {
    const HandlerScope scope = Handling();
    Trapped([this] {
        QListWidgetItem* item = lvwClients->currentItem();
        if (!item || !item->isSelected()) return;
        const int i = lvwClients->row(item) + 1;
        const ClientEntry* entry = ClientAt(i);
        if (!entry) return;
        // An entry with an open window is refused, because open windows keep its ClientIndex.
        if (entry->WindowIndex != -1) {
            Message(kDeleteOpenText, msgbox::kOkOnly | msgbox::kExclamation, kDeleteErrorTitle);
            return;
        }
        if (Message(DeleteConfirmText(entry->Name), msgbox::kYesNo, kConfirmDeleteTitle) != msgbox::kYes) return;
        // The question may have been open while the book changed.
        entry = ClientAt(i);
        if (!entry || entry->WindowIndex != -1) return;
        const BookBefore before = BookAsSaved();
        // For each open window, the callback gets its slot and the new entry number, so windows
        // after the removed entry follow their entries.
        RemoveEntry(i, [](int slot, int clientIndex) {
            if (ClientWindow* w = ClientWindowAt(slot)) w->ClientIndex = clientIndex;
        });
        // The entry being sampled keeps being sampled under its new number.
        if (gSampleMode != 0 && gSampleClient > i) --gSampleClient;
        // takeItem hands over the row, which is freed here. The rows below move up one, matching
        // the table.
        delete lvwClients->takeItem(i - 1);
        SaveChangedBook(before, true);
    });
}

// Returns false for an empty list, a cancelled dialog, a pending close, or a chosen row that no
// longer exists.
bool frmMain::ChooseClient() {
    const HandlerScope scope = Handling();
    bool chosen = false;
    Trapped([&] {
        if (lvwClients->count() == 0) return;
        frmSelectClient dialog(this);
        dialog.lstClients->clear();
        // The dialog lists a copy of the client list's texts in the same order, so its Client
        // number, from 1, is a list row plus 1.
        for (int r = 0; r < lvwClients->count(); ++r) dialog.lstClients->addItem(lvwClients->item(r)->text());
        dialog.lstClients->setCurrentRow(0);
        dialog.move(pos() + QPoint(Px(kSelectClientOffset), Px(kSelectClientOffset)));
        dialog.Tag.clear();
        dialog.exec();
        if (dialog.Tag != "Okay" || closePending_) return;
        QListWidgetItem* item = lvwClients->item(dialog.Client - 1);
        if (!item) return;
        lvwClients->setCurrentItem(item);
        item->setSelected(true);
        chosen = true;
    });
    return chosen;
}

// ---- Drag and drop ----

int frmMain::ListIndexAt(int y) const {
    // Collects each row's top in viewport coordinates and lets multi::ListIndexAt choose the item
    // for y.
    std::vector<int> tops;
    tops.reserve(static_cast<size_t>(lvwClients->count()));
    for (int r = 0; r < lvwClients->count(); ++r) tops.push_back(lvwClients->visualItemRect(lvwClients->item(r)).top());
    return multi::ListIndexAt(tops, y);
}

void frmMain::lvwClients_OLEDragOver(const QPoint& pos) {
    Trapped([&] {
        // Qt's item() gives null for a row out of range, so a pointer below the last item selects
        // nothing.
        if (QListWidgetItem* item = lvwClients->item(ListIndexAt(pos.y()) - 1)) lvwClients->setCurrentItem(item);
    });
}

// Refused while gBusy is set. With fewer than two entries there is nothing to swap.
void frmMain::lvwClients_OLEDragDrop(const QMimeData* data, int draggedRow, const QPoint& pos) {
    Trapped([&] {
        if (gBusy) return;
        const int count = lvwClients->count();
        if (count < 2) return;
        int source = 0;
        if (draggedRow >= 0) {
            // A recorded row beyond the list leaves source at 0, and the drop is ignored.
            if (draggedRow < count) source = draggedRow + 1;
        } else {
            if (!data || !data->hasText()) return;
            std::vector<std::string> texts;
            for (int r = 0; r < count; ++r) texts.push_back(S(lvwClients->item(r)->text()));
            // DropSource gives the number of the first item with the dropped text, or 0.
            source = DropSource(texts, S(data->text()));
        }
        if (source == 0) return;
        const int target = ListIndexAt(pos.y());
        const BookBefore before = BookAsSaved();
        // Open windows of the two swapped entries are renumbered through the callback.
        SwapEntries(source, target, [](int slot, int clientIndex) {
            if (ClientWindow* w = ClientWindowAt(slot)) w->ClientIndex = clientIndex;
        });
        // Keeps sampling on the same entry after it has moved.
        if (gSampleMode != 0) gSampleClient = SampleClientAfterSwap(gSampleClient, source, target);
        RefreshClientList();
        // Example: dragging row 0 onto entry 3 swaps entries 1 and 3 and selects row 2. If the
        // write fails, the table is restored and row 0 is selected again.
        lvwClients->setCurrentRow(target - 1);
        // No "updated" message follows a drop (confirm is false).
        if (!SaveChangedBook(before, false)) lvwClients->setCurrentRow(source - 1);
    });
}

// ---- Load and New ----

void frmMain::mnuLoadAddressbook_Click() {
    // Refused while sampling or while another command holds gBusy. gBusy is set for the whole load
    // and cleared after Trapped returns.
    if (gSampleMode != 0 || gBusy) return;
    const HandlerScope scope = Handling();
    gBusy = true;
    Trapped([this] {
        const std::optional<std::string> chosen =
            ChooseBookFile(this, {false, kLoadBookTitle, BookFolder(), kBookFilter});
        // The book in use again is no change; a book that was not read is
        // read anew.
        if (!chosen || chosen->empty() || (*chosen == AddressBook && BookInUse()) || closePending_) return;
        // A file that cannot be read as a book is refused before anything
        // changes, so that no later save writes over it.
        std::vector<ClientEntry> entries;
        // The chosen file is read into a local table only to check it. LoadAddressBook then reads
        // the file again.
        const BookError e = ReadAddressBook(*chosen, entries);
        if (e != BookError::None) {
            Message(BookReadErrorText(*chosen, e), msgbox::kOkOnly | msgbox::kExclamation, kLoadBookTitle);
            return;
        }
        // With client windows open, Cancel keeps the current book. OK closes every other window
        // and the batch log first.
        if (!AddressBook.empty() && gClientWindowCount >= 1) {
            if (Message(kBookChangedText, msgbox::kOkCancel | msgbox::kInformation, kBookChangedTitle) != msgbox::kOk)
                return;
            UnloadOtherWindows();
            commands_->UnloadLog();
        }
        // AddressBook is set before loading, so BookInUse compares the file read against the
        // user's choice.
        AddressBook = *chosen;
        LoadAddressBook(AddressBook);
    });
    gBusy = false;
}

void frmMain::mnuNewAddressBook_Click() {
    if (gSampleMode != 0 || gBusy) return;
    const HandlerScope scope = Handling();
    gBusy = true;
    Trapped([this] {
        const std::optional<std::string> chosen =
            ChooseBookFile(this, {true, kNewBookTitle, BookFolder(), kBookFilter});
        if (!chosen || chosen->empty() || closePending_) return;
        // The book extension is added before comparing, so choosing the book in use again changes
        // nothing.
        const std::string path = WithBookExtension(*chosen);
        if (path == AddressBook) return;
        // The new file first: when it cannot be made, the book in use stays
        // as it is, in memory and on disk.
        std::string reason;
        // Writes an empty table to the new path; reason receives detail for the message on
        // failure.
        const BookError e = WriteAddressBook(path, {}, &reason);
        if (e != BookError::None) {
            Message(BookWriteErrorText(path, e, reason), msgbox::kOkOnly | msgbox::kExclamation, kNewBookTitle);
            return;
        }
        if (!AddressBook.empty() && gClientWindowCount >= 1) {
            UnloadOtherWindows();
            commands_->UnloadLog();
        }
        // Cleared only after the windows are closed, so no open window is left with an entry that
        // is gone.
        gClients.clear();
        AddressBook = path;
        LoadAddressBook(AddressBook);
    });
    gBusy = false;
}

// ---- Per-logger commands ----

void frmMain::cmdSignalLevel_Click() {
    // Each per-logger command holds a scope and leaves its sequence to LoggerCommands, which
    // reaches the windows through CommandsHost.
    const HandlerScope scope = Handling();
    commands_->Commands().SignalLevel();
}

void frmMain::cmdGetHistory_Click() {
    const HandlerScope scope = Handling();
    commands_->Commands().GetHistory();
}

void frmMain::cmdSyncTime_Click() {
    const HandlerScope scope = Handling();
    commands_->Commands().SyncTime();
}

void frmMain::cmdClearHistory_Click() {
    const HandlerScope scope = Handling();
    commands_->Commands().ClearHistory();
}

void frmMain::cmdSetup_Click() {
    const HandlerScope scope = Handling();
    commands_->Commands().Setup();
}

void frmMain::cmdStartup_Click() {
    const HandlerScope scope = Handling();
    // gBatch tells the sequence whether it runs as one step of a For All run or as a command of
    // its own.
    commands_->Commands().RestartSampling(gBatch);
}

void frmMain::mnuClientResetPulseAccs_Click() {
    const HandlerScope scope = Handling();
    commands_->Commands().ResetPulseAccs();
}

void frmMain::mnuClientFirmwareVersion_Click() {
    const HandlerScope scope = Handling();
    commands_->Commands().FirmwareVersion();
}

// ---- For All ----

void frmMain::mnuGetSettingsFACW_Click() {
    // The For All runs differ only in the BatchRun kind. The log window is opened through
    // CommandsHost::OpenBatchLog.
    const HandlerScope scope = Handling();
    commands_->Commands().RunForAll(BatchRun::GetSample);
}

void frmMain::mnuSyncFACW_Click() {
    const HandlerScope scope = Handling();
    commands_->Commands().RunForAll(BatchRun::SyncTime);
}

void frmMain::mnuClearHistoryFACW_Click() {
    const HandlerScope scope = Handling();
    commands_->Commands().RunForAll(BatchRun::ClearHistory);
}

void frmMain::mnuStartupFACW_Click() {
    const HandlerScope scope = Handling();
    commands_->Commands().RunForAll(BatchRun::RestartSampling);
}

// Null before ConnectCommands has made the host.
frmLog* frmMain::BatchLogWindow() const { return commands_ ? commands_->Log() : nullptr; }

} // namespace multi

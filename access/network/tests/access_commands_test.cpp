// The main window's commands offscreen against the radio emulator with three
// remote loggers (the third one's radio answers, its logger is switched
// off): the address book edited through the add wizard, the edit dialog,
// drag and drop and delete, saved at once and read back; loading and
// creating books; Sync Time, Get History and Firmware Version on one logger;
// and the For All runs over every open window with their batch log, the
// silent logger failing without stopping the run, and a cancelled run.
#include "access/network/tests/AccessState.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/clients/frmClient.h"
#include "access/clients/tests/ClientFixture.h"
#include "access/core/AddressBook.h"
#include "access/network/BatchLog.h"
#include "access/network/BookFileDialog.h"
#include "access/core/ClientWindows.h"
#include "access/network/LoggerCommands.h"
#include "access/network/MainShell.h"
#include "access/network/RadioLink.h"
#include "access/network/SamplingEngine.h"
#include "access/network/frmClientWizard.h"
#include "access/network/frmConnect.h"
#include "access/network/frmLog.h"
#include "access/network/frmMain.h"
#include "access/network/frmSelectClient.h"
#include "access/network/tests/RadioFixture.h"
#include "builds/flow/windows/frmFlowGetHistoryData.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/cmd.h"
#include "logger/windows/CMessage.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmSetup.h"
#include "platform/LocaleInfo.h"
#include "platform/SettingsStore.h"
#include "platform/Ticks.h"
#include "platform/UserFolders.h"
#include "platform/gui/ProgramIcon.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MainWindowDriver.h"
#include "tests/support/ShownWindowIcons.h"

namespace access_commands_test {

namespace {

using radiotest::kNorth;
using radiotest::kSouth;
using testsupport::DialogAnswer;

constexpr std::chrono::seconds kLimit{30};
bool Pump(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kLimit); }

const multi::ClientEntry kSilent = radiotest::Entry("Silent", 0x12, {0x00, 0x40, 0x9D, 0x2F, 0x31, 0xC9});

std::string ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

std::vector<std::string> Titles(const MessageBoxScript& s) {
    std::vector<std::string> t;
    for (const auto& a : s.Asked()) t.push_back(a.title);
    return t;
}

// Okay once the history download has ended.
class DownloadOkay : public DialogAnswer<flow::frmFlowGetHistoryData> {
public:
    DownloadOkay()
        : DialogAnswer<flow::frmFlowGetHistoryData>([](flow::frmFlowGetHistoryData& d) {
              auto* poll = new QTimer(&d);
              QObject::connect(poll, &QTimer::timeout, &d, [&d] {
                  if (d.Download().End() == DownloadEnd::None || !d.cmdOkay->isEnabled()) return;
                  d.cmdOkay->click();
              });
              poll->start(2);
          }) {}
};

class AccessCommandsTest : public ::testing::Test {
protected:
    AccessCommandsTest() : net_(emu::RadioOptions{}) {
        emu::LoggerOptions north;
        north.firmware = 31;
        north.analog = 3;
        north.pulse = 1;
        emu::LoggerOptions south;
        south.firmware = 47;
        south.analog = 2;
        south.pulse = 0;
        net_.AddLogger(radiotest::RadioOf(kNorth, 200), north);
        net_.AddLogger(radiotest::RadioOf(kSouth, 120), south);
        net_.AddLine(radiotest::RadioOf(kSilent, 90), ""); // a radio whose logger is off
    }

    void SetUp() override {
        platform::ForgetDialogFolders();
        ASSERT_TRUE(dir_.isValid());
        platform::SetTickLength(std::chrono::milliseconds(5));
        platform::LocaleFacts f;
        f.shortDatePattern = "MM/dd/yyyy";
        f.use24Hour = true;
        platform::InjectLocale(f);
        book_ = Path("Stations.tvb");
        ASSERT_TRUE(radiotest::StartNetworkWithBook(net_, dir_.path().toStdString(), book_, {kNorth, kSouth, kSilent}));
        ResetState();
        w_ = std::make_unique<multi::frmMain>(mainwindow::Version{2, 0, 0});
        w_->SetClientWindowFactory([] { return multi::NewClientWindow(); });
        DialogAnswer<multi::frmConnect> answer([](multi::frmConnect& d) { d.cmdConnect->click(); });
        w_->MDIForm_Load();
        ASSERT_TRUE(Pump([this] { return w_->lvwClients->count() == 3; }));
        ASSERT_TRUE(gConnected);
    }

    void TearDown() override {
        multi::SetBookFileDialogHook({});
        if (w_ && !w_->ShutDownDone()) {
            multi::gCommBusy = false;
            w_->close();
        }
        w_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClosePort();
        net_.Stop();
        ResetState();
        gHistoryCount = 0;
        platform::InjectLocale(std::nullopt);
        platform::SetTickLength(platform::kRealTickLength);
        gCommTimeout = 10;
    }

    static void ResetState() { accesstest::ResetAccessState(); }

    std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

    // Opens the window of entry n (from 1) as a click on its item does.
    multi::frmClient* OpenWindow(int n) {
        w_->lvwClients->setCurrentRow(n - 1);
        w_->mnuViewClient_Click();
        const multi::ClientEntry* e = multi::ClientAt(n);
        if (!e || e->WindowIndex < 0) return nullptr;
        return dynamic_cast<multi::frmClient*>(multi::ClientWindowAt(e->WindowIndex));
    }
    void Activate(multi::frmClient* c) {
        w_->mdiArea->setActiveSubWindow(w_->SubWindowOf(c));
        ASSERT_TRUE(Pump([c] { return c->Active; }));
    }
    std::vector<std::string> ListTexts() const {
        std::vector<std::string> t;
        for (int r = 0; r < w_->lvwClients->count(); ++r) t.push_back(w_->lvwClients->item(r)->text().toStdString());
        return t;
    }
    std::vector<std::string> BookNames(const std::string& path) const {
        std::vector<multi::ClientEntry> entries;
        EXPECT_EQ(multi::ReadAddressBook(path, entries), multi::BookError::None);
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.Name);
        return names;
    }
    QPoint ItemCentre(int n) const { return w_->lvwClients->visualItemRect(w_->lvwClients->item(n - 1)).center(); }

    QTemporaryDir dir_;
    emu::RadioNetwork net_;
    std::string book_;
    std::unique_ptr<multi::frmMain> w_;
    MessageBoxScript boxes_;
};

TEST_F(AccessCommandsTest, TheAddressBookIsEditedThroughItsDialogsAndSavedAtOnce) {
    // Add: the wizard's two pages.
    {
    DialogAnswer<multi::frmAddClient1> page1([](multi::frmAddClient1& d) {
        d.txtClientRadioName->setText(QStringLiteral("  East Weir "));
        d.cmdNext->click();
    });
    DialogAnswer<multi::frmAddClient2> page2([](multi::frmAddClient2& d) {
        EXPECT_EQ(d.txtChannel->text(), QStringLiteral("10")) << "proposed from the first entry";
        EXPECT_EQ(d.txtMAC[2]->text(), QStringLiteral("9D"));
        d.txtChannel->setText(QStringLiteral("2a"));
        const char* mac[] = {"00", "50", "C2", "01", "02", "03"};
        for (int i = 0; i < 6; ++i) d.txtMAC[static_cast<size_t>(i)]->setText(QString::fromLatin1(mac[i]));
        d.cmdNext->click();
    });
    boxes_.Answer(msgbox::kOk);
    w_->mnuAddClient_Click();
    }
    ASSERT_EQ(multi::ClientCount(), 4);
    const multi::ClientEntry& east = *multi::ClientAt(4);
    EXPECT_EQ(east.Name, "East Weir");
    EXPECT_EQ(east.Channel, 0x2A);
    EXPECT_EQ(east.Mac, (std::array<uint8_t, 6>{0x00, 0x50, 0xC2, 0x01, 0x02, 0x03}));
    EXPECT_EQ(ListTexts().back(), "East Weir");
    EXPECT_EQ(Titles(boxes_), std::vector<std::string>{""});
    EXPECT_EQ(boxes_.Asked()[0].prompt, "The current address book has been updated.");
    EXPECT_EQ(BookNames(book_), (std::vector<std::string>{"North", "South", "Silent", "East Weir"}));
    const std::string file = ReadFile(book_);
    EXPECT_NE(file.find("\r\n\"East Weir\", 2A, 0050C2010203\r\n\r\n"), std::string::npos) << file;
    EXPECT_EQ(multi::gDefaultChannel, 0x2A);
    EXPECT_EQ(multi::gDefaultMacPrefix, (std::array<uint8_t, 3>{0x00, 0x50, 0xC2}));

    // The same radio under another name is refused, naming the entry.
    {
    DialogAnswer<multi::frmAddClient1> again1([](multi::frmAddClient1& d) {
        d.txtClientRadioName->setText(QStringLiteral("Twin"));
        d.cmdNext->click();
    });
    DialogAnswer<multi::frmAddClient2> again2([](multi::frmAddClient2& d) {
        d.txtChannel->setText(QStringLiteral("11"));
        const char* mac[] = {"00", "40", "9D", "2F", "31", "C8"};
        for (int i = 0; i < 6; ++i) d.txtMAC[static_cast<size_t>(i)]->setText(QString::fromLatin1(mac[i]));
        d.cmdNext->click();
    });
    w_->mnuAddClient_Click();
    }
    EXPECT_EQ(multi::ClientCount(), 4);
    ASSERT_EQ(boxes_.Asked().size(), 2u);
    EXPECT_EQ(boxes_.Asked()[1].title, "Channel/MAC Not Unique");
    EXPECT_EQ(boxes_.Asked()[1].prompt,
              "Error: the following client radio already has the same channel and MAC number:\r\n\r\n    South");
    EXPECT_EQ(multi::gDefaultChannel, 0x11) << "the proposal changes all the same";

    // Edit entry 4, whose window is open: name, channel and address.
    multi::frmClient* window = OpenWindow(4);
    ASSERT_NE(window, nullptr);
    w_->lvwClients->setCurrentRow(3);
    DialogAnswer<multi::frmEditClient> edit([](multi::frmEditClient& d) {
        EXPECT_EQ(d.Tag, "CANCEL");
        EXPECT_EQ(d.txtClientRadioName->text(), QStringLiteral("East Weir"));
        EXPECT_EQ(d.txtChannel->text(), QStringLiteral("2A"));
        d.txtClientRadioName->setText(QStringLiteral(" East "));
        d.txtChannel->setText(QStringLiteral("13"));
        d.txtMAC[5]->setText(QStringLiteral("0G")); // read as far as it is hexadecimal
        d.cmdNext->click();
    });
    boxes_.Answer(msgbox::kOk);
    w_->mnuEditClient_Click();
    EXPECT_EQ(multi::ClientAt(4)->Name, "East");
    EXPECT_EQ(multi::ClientAt(4)->Channel, 0x13);
    EXPECT_EQ(multi::ClientAt(4)->Mac[5], 0x00);
    EXPECT_EQ(ListTexts().back(), "East");
    EXPECT_EQ(window->Caption(), "East");
    EXPECT_EQ(w_->SubWindowOf(window)->windowTitle(), QStringLiteral("East"));
    EXPECT_EQ(BookNames(book_).back(), "East");
    EXPECT_EQ(window->ClientIndex, 4);

    // Drag North (item 1) onto East (item 4): the two change places.
    QMimeData dragged;
    dragged.setText(QStringLiteral("North"));
    w_->lvwClients_OLEDragDrop(&dragged, -1, ItemCentre(4));
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"East", "South", "Silent", "North"}));
    EXPECT_EQ(BookNames(book_), ListTexts());
    EXPECT_EQ(window->ClientIndex, 1) << "the window follows its entry";
    EXPECT_EQ(multi::ClientAt(1)->WindowIndex, multi::SlotOf(window));
    EXPECT_EQ(w_->lvwClients->currentRow(), 3);
    // A drag from within the list takes the dragged item itself.
    w_->lvwClients_OLEDragDrop(nullptr, 1, ItemCentre(3));
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"East", "Silent", "South", "North"}));
    // Busy: the drop is ignored.
    gBusy = true;
    w_->lvwClients_OLEDragDrop(&dragged, -1, ItemCentre(1));
    gBusy = false;
    EXPECT_EQ(ListTexts().front(), "East");

    // Delete: refused while the entry's window is open, asked otherwise.
    const size_t asked = boxes_.Asked().size();
    w_->lvwClients->setCurrentRow(0);
    w_->mnuDeleteClient_Click();
    ASSERT_EQ(boxes_.Asked().size(), asked + 1);
    EXPECT_EQ(boxes_.Asked().back().title, "Delete Error");
    EXPECT_EQ(multi::ClientCount(), 4);
    w_->lvwClients->setCurrentRow(1);
    boxes_.Answer(msgbox::kNo);
    w_->mnuDeleteClient_Click();
    EXPECT_EQ(boxes_.Asked().back().prompt, "Are you sure you want to delete client:\r\n\r\n     \"Silent\"?");
    EXPECT_EQ(multi::ClientCount(), 4);
    multi::frmClient* north = OpenWindow(4);
    ASSERT_NE(north, nullptr);
    w_->lvwClients->setCurrentRow(1);
    boxes_.Answer(msgbox::kYes).Answer(msgbox::kOk);
    w_->mnuDeleteClient_Click();
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"East", "South", "North"}));
    EXPECT_EQ(north->ClientIndex, 3) << "the window of a moved entry gets its new number";
    EXPECT_EQ(north->Caption(), "North");
    EXPECT_EQ(multi::ClientAt(3)->WindowIndex, multi::SlotOf(north));

    // The file reads back as the table stands.
    const std::vector<multi::ClientEntry> table = multi::gClients;
    w_->LoadAddressBook(book_);
    ASSERT_EQ(multi::ClientCount(), 3);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(multi::ClientAt(n)->Name, table[static_cast<size_t>(n - 1)].Name);
        EXPECT_EQ(multi::ClientAt(n)->Channel, table[static_cast<size_t>(n - 1)].Channel);
        EXPECT_EQ(multi::ClientAt(n)->Mac, table[static_cast<size_t>(n - 1)].Mac);
    }
}

// Every change of the book whose save fails (here the file may not grow past
// one byte, as on a full disk) is undone in the window as well: the list,
// the entry numbers and captions of the windows, and the table show what
// the file still holds, as the error says.
TEST_F(AccessCommandsTest, AFailedSaveLeavesTheWindowAsTheFileHolds) {
    multi::frmClient* silent = OpenWindow(3);
    ASSERT_NE(silent, nullptr);
    const std::string bytes = ReadFile(book_);
    const std::vector<std::string> names{"North", "South", "Silent"};
    ASSERT_EQ(BookNames(book_), names);
    multi::SetBookFileDialogHook([&](const multi::BookFileDialog&) { return std::optional(Path("Blank.tvb")); });
    struct Change {
        const char* name;
        std::function<void()> run;
        const char* title; // of the error's box
    };
    const Change changes[] = {
        {"add", [&] {
             DialogAnswer<multi::frmAddClient1> page1([](multi::frmAddClient1& d) {
                 d.txtClientRadioName->setText(QStringLiteral("East Weir"));
                 d.cmdNext->click();
             });
             DialogAnswer<multi::frmAddClient2> page2([](multi::frmAddClient2& d) {
                 const char* mac[] = {"00", "50", "C2", "01", "02", "03"};
                 for (size_t i = 0; i < 6; ++i) d.txtMAC[i]->setText(QString::fromLatin1(mac[i]));
                 d.cmdNext->click();
             });
             w_->mnuAddClient_Click();
         }, "Address Book Error"},
        {"edit the entry whose window is open", [&] {
             w_->lvwClients->setCurrentRow(2);
             DialogAnswer<multi::frmEditClient> edit([](multi::frmEditClient& d) {
                 d.txtClientRadioName->setText(QStringLiteral("Quiet"));
                 d.cmdNext->click();
             });
             w_->mnuEditClient_Click();
         }, "Address Book Error"},
        {"delete an entry before the open window's", [&] {
             w_->lvwClients->setCurrentRow(1);
             boxes_.Answer(msgbox::kYes);
             w_->mnuDeleteClient_Click();
         }, "Address Book Error"},
        {"drag the open window's entry onto the first", [&] {
             w_->lvwClients_OLEDragDrop(nullptr, 2, ItemCentre(1));
         }, "Address Book Error"},
        {"new blank book", [&] { w_->mnuNewAddressBook_Click(); }, "Create New Blank Address Book"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const size_t asked = boxes_.Asked().size();
        {
            testsupport::FileSizeLimitHere full(1);
            ASSERT_TRUE(full.Set());
            c.run();
        }
        ASSERT_GT(boxes_.Asked().size(), asked);
        EXPECT_EQ(boxes_.Asked().back().title, c.title);
        EXPECT_NE(boxes_.Asked().back().prompt.find("the file is as it was"), std::string::npos)
            << boxes_.Asked().back().prompt;
        EXPECT_EQ(ReadFile(book_), bytes);
        EXPECT_EQ(ListTexts(), names);
        std::vector<std::string> table;
        for (int n = 1; n <= multi::ClientCount(); ++n) table.push_back(multi::ClientAt(n)->Name);
        EXPECT_EQ(table, names);
        EXPECT_EQ(multi::AddressBook, book_);
        EXPECT_EQ(silent->ClientIndex, 3);
        EXPECT_EQ(multi::ClientAt(3)->WindowIndex, multi::SlotOf(silent));
        EXPECT_EQ(silent->Caption(), "Silent");
        EXPECT_EQ(w_->SubWindowOf(silent)->windowTitle(), QStringLiteral("Silent"));
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("Blank.tvb"))));
}

TEST_F(AccessCommandsTest, ADroppedTextExchangesItsEntryWithTheOneUnderThePointer) {
    multi::frmClient* silent = OpenWindow(3);
    ASSERT_NE(silent, nullptr);
    QMimeData text;
    text.setText(QStringLiteral("Silent"));
    const QPointF at = ItemCentre(1);
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w_->lvwClients->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w_->lvwClients->viewport(), &drop);
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Silent", "South", "North"}));
    EXPECT_EQ(BookNames(book_), ListTexts());
    EXPECT_EQ(silent->ClientIndex, 1);
    EXPECT_EQ(w_->lvwClients->currentRow(), 0);
    EXPECT_TRUE(boxes_.Asked().empty()) << "a drop asks and confirms nothing";
    // Dragging item 1 onto item 3 of three gives 3, 2, 1.
    w_->lvwClients_OLEDragDrop(nullptr, 0, ItemCentre(3));
    EXPECT_EQ(BookNames(book_), (std::vector<std::string>{"North", "South", "Silent"}));
}

TEST_F(AccessCommandsTest, TheFromListItemsChooseTheEntryInADialogOfTheirOwn) {
    {
        DialogAnswer<multi::frmSelectClient> choose([](multi::frmSelectClient& d) {
            EXPECT_EQ(d.lstClients->count(), 3);
            EXPECT_EQ(d.lstClients->item(2)->text(), QStringLiteral("Silent"));
            d.lstClients_Click(1);
        });
        ASSERT_TRUE(w_->ChooseClient());
        EXPECT_EQ(w_->lvwClients->currentRow(), 1);
    }
    {
        // The Client menu's View item opens the chosen entry's window.
        DialogAnswer<multi::frmSelectClient> view([](multi::frmSelectClient& d) { d.lstClients_Click(2); });
        ASSERT_TRUE(Pump([this] { return w_->mnuViewClient2->isEnabled(); }));
        w_->mnuViewClient2->trigger();
        EXPECT_GE(multi::ClientAt(3)->WindowIndex, 0);
    }
    {
        DialogAnswer<multi::frmSelectClient> escape([](multi::frmSelectClient& d) { d.close(); });
        EXPECT_FALSE(w_->ChooseClient());
    }

    // Without a book nothing can be added.
    multi::AddressBook.clear();
    w_->mnuAddClient_Click();
    ASSERT_EQ(boxes_.Asked().size(), 1u);
    EXPECT_EQ(boxes_.Asked()[0].title, "No Address Book Loaded");
    EXPECT_EQ(boxes_.Asked()[0].prompt,
              "Before adding a new client, you need to open an existing address book file\r\n"
              "or create a new address book file. Use the \"File\" pulldown menu.");
}

TEST_F(AccessCommandsTest, BooksAreLoadedAndCreatedFromTheFileMenu) {
    ASSERT_NE(OpenWindow(1), nullptr);
    const std::string other = Path("Other.tvb");
    ASSERT_EQ(multi::WriteAddressBook(other, {kSouth}), multi::BookError::None);
    std::vector<multi::BookFileDialog> asked;
    std::string answer;
    multi::SetBookFileDialogHook([&](const multi::BookFileDialog& d) -> std::optional<std::string> {
        asked.push_back(d);
        if (answer.empty()) return std::nullopt;
        return answer;
    });

    // Cancel in the dialog; the book already loaded; Cancel in the question.
    answer.clear();
    w_->mnuLoadAddressbook_Click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Load Address Book");
    EXPECT_EQ(asked[0].filter, "Address Book Files (*.tvb)");
    EXPECT_FALSE(asked[0].save);
    // In the folder of the book in use, never in the program's folder.
    EXPECT_EQ(asked[0].folder, dir_.path().toStdString());
    answer = book_;
    w_->mnuLoadAddressbook_Click();
    EXPECT_TRUE(boxes_.Asked().empty());
    answer = other;
    boxes_.Answer(msgbox::kCancel);
    w_->mnuLoadAddressbook_Click();
    EXPECT_EQ(Titles(boxes_), std::vector<std::string>{"Address Book Changed"});
    EXPECT_EQ(multi::AddressBook, book_);
    EXPECT_EQ(multi::gClientWindowCount, 1);
    EXPECT_FALSE(gBusy);

    // A file that is no book (a folder here) is refused before anything changes.
    answer = dir_.path().toStdString();
    w_->mnuLoadAddressbook_Click();
    EXPECT_EQ(Titles(boxes_).back(), "Load Address Book");
    EXPECT_EQ(multi::AddressBook, book_);
    EXPECT_EQ(multi::gClientWindowCount, 1);

    // OK: the windows close and the other book is in use.
    answer = other;
    boxes_.Answer(msgbox::kOk);
    w_->mnuLoadAddressbook_Click();
    EXPECT_EQ(multi::AddressBook, other);
    EXPECT_EQ(multi::gClientWindowCount, 0);
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"South"});
    EXPECT_EQ(w_->lblAddressBook->text(), QStringLiteral("Other"));

    // New: a file that cannot be made leaves the book in use as it was.
    answer = Path("missing-folder/New");
    w_->mnuNewAddressBook_Click();
    EXPECT_EQ(asked.back().title, "Create New Blank Address Book");
    EXPECT_TRUE(asked.back().save);
    EXPECT_EQ(Titles(boxes_).back(), "Create New Blank Address Book");
    EXPECT_EQ(multi::AddressBook, other);
    EXPECT_EQ(multi::ClientCount(), 1);
    const size_t before = boxes_.Asked().size();
    EXPECT_EQ(ReadFile(other).substr(0, 8), "\"South\",") << "the old book file is untouched";

    // New with a window open: closed without a question; ".tvb" is added.
    ASSERT_NE(OpenWindow(1), nullptr);
    answer = Path("Fresh");
    w_->mnuNewAddressBook_Click();
    EXPECT_EQ(boxes_.Asked().size(), before);
    EXPECT_EQ(multi::AddressBook, Path("Fresh.tvb"));
    EXPECT_EQ(ReadFile(Path("Fresh.tvb")), "\r\n");
    EXPECT_EQ(multi::gClientWindowCount, 0);
    EXPECT_EQ(w_->lvwClients->count(), 0);
    EXPECT_EQ(w_->lblAddressBook->text(), QStringLiteral("Fresh"));

    // Busy or sampling: nothing, not even the dialog.
    const size_t dialogs = asked.size();
    gBusy = true;
    w_->mnuLoadAddressbook_Click();
    w_->mnuNewAddressBook_Click();
    gBusy = false;
    multi::gSampleMode = 1;
    w_->mnuLoadAddressbook_Click();
    multi::gSampleMode = 0;
    EXPECT_EQ(asked.size(), dialogs);
}

TEST_F(AccessCommandsTest, SyncTimeAndGetHistoryWorkOnTheActiveLoggerOnly) {
    multi::frmClient* north = OpenWindow(1);
    multi::frmClient* south = OpenWindow(2);
    ASSERT_TRUE(north && south);
    net_.Logger(0).SetClock({2020, 1, 2, 3, 4, 5});
    net_.Logger(1).SetClock({2021, 6, 7, 8, 9, 10});
    Activate(north);

    // No: the radio was routed, nothing was sent to the logger.
    boxes_.Answer(msgbox::kNo);
    w_->cmdSyncTime_Click();
    ASSERT_EQ(boxes_.Asked().size(), 1u);
    EXPECT_EQ(boxes_.Asked()[0].title, "Synchronize Time");
    EXPECT_EQ(boxes_.Asked()[0].prompt,
              "Do you want to set the logger time to equal the system time?\r\n\r\n    Radio: North");
    EXPECT_EQ(net_.Logger(0).Clock().year, 2020);
    EXPECT_EQ(net_.Radio().Destination(), (radio::Destination{kNorth.Mac[3], kNorth.Mac[4], kNorth.Mac[5]}));

    boxes_.Answer(msgbox::kYes);
    w_->cmdSyncTime_Click();
    const int year = QDate::currentDate().year();
    EXPECT_EQ(net_.Logger(0).Clock().year, year);
    EXPECT_EQ(net_.Logger(1).Clock().year, 2021);
    EXPECT_TRUE(north->SettingsValid);
    EXPECT_NE(north->Record().LoggerClock, kClockFailureText) << "the clock was read back";
    EXPECT_FALSE(gBusy);
    EXPECT_EQ(boxes_.Asked().size(), 2u);

    // Get History of the south logger: downloaded, viewed, status read again.
    ASSERT_EQ(net_.Logger(1).GenerateHistory(12), 12);
    Activate(south);
    DownloadOkay okay;
    int viewers = 0;
    long listed = -1;
    DialogAnswer<frmHistory> viewer([&](frmHistory& v) {
        ++viewers;
        listed = gHistoryCount;
        v.cmdOK->click();
    });
    w_->cmdGetHistory_Click();
    EXPECT_EQ(okay.Count(), 1);
    EXPECT_EQ(viewers, 1);
    EXPECT_EQ(listed, 12);
    EXPECT_EQ(south->Record().RecordCount, 12);
    EXPECT_EQ(gHistory[0].Value[0], net_.Logger(1).Record(0)[4] + 256 * net_.Logger(1).Record(0)[5]);
    EXPECT_FALSE(gBusy);
    for (const auto& a : boxes_.Asked()) EXPECT_NE(a.title, "Get History Data") << a.prompt;

    // A history that ends before the status count (two analog channels: 30
    // records a page, the second page empty): the error message, then the
    // records that came are viewed.
    ASSERT_EQ(net_.Logger(1).GenerateHistory(100), 100);
    // The empty page is 0D's: the logger refuses reads by address.
    ASSERT_TRUE(net_.Logger(1).AddFaults("emptypage@0D#2,badack@08*"));
    boxes_.Answer(msgbox::kOk);
    w_->cmdGetHistory_Click();
    EXPECT_EQ(okay.Count(), 2);
    EXPECT_EQ(viewers, 2);
    EXPECT_EQ(listed, 30);
    EXPECT_EQ(boxes_.Asked().back().title, "Get History Data");
    EXPECT_EQ(boxes_.Asked().back().prompt, "Error during retrieval. Received 30 records of 100 records.");
    EXPECT_FALSE(gBusy);

    // An empty logger: a message and no download.
    net_.Logger(0).EraseMemory();
    net_.Logger(0).SetRecordCountOverride(0);
    Activate(north);
    w_->cmdGetHistory_Click();
    EXPECT_EQ(boxes_.Asked().back().prompt, "No history in memory!");
    EXPECT_EQ(okay.Count(), 2);

    // About: the program's box with the main window's caption.
    QString aboutTitle, aboutVersion;
    {
        DialogAnswer<frmAbout> about([&](frmAbout& a) {
            aboutTitle = a.windowTitle();
            aboutVersion = a.lblVersion->text();
            a.hide();
        });
        w_->mnuAbout->trigger();
    }
    EXPECT_EQ(aboutTitle, QStringLiteral("About Tavimo Water"));
    EXPECT_EQ(aboutVersion, QStringLiteral("Tavimo Access - v2.0.0"));

    // Firmware Version reads the settings of the active logger.
    w_->mnuClientFirmwareVersion_Click();
    EXPECT_EQ(boxes_.Asked().back().title, "Firmware Version");
    EXPECT_EQ(boxes_.Asked().back().prompt, "Logger firmware version = 31");
}

TEST_F(AccessCommandsTest, SetupOpensTheEditorOnTheActiveLoggerAndReadsItsSettingsAfterwards) {
    clienttest::ImageSpec image;
    image.name = "North Weir";
    clienttest::Store(net_.Logger(0), clienttest::MakeImage(image, 3, 1));
    multi::frmClient* north = OpenWindow(1);
    multi::frmClient* south = OpenWindow(2);
    ASSERT_TRUE(north && south);
    Activate(north);
    bool busyInEditor = true;
    int editors = 0;
    DialogAnswer<frmSetup> editor([&](frmSetup& e) {
        ++editors;
        busyInEditor = gBusy;
        EXPECT_EQ(e.txtName->text(), QStringLiteral("North Weir"));
        e.txtName->setText(QStringLiteral("North Renamed"));
        boxes_.Answer(msgbox::kYes); // program the settings
        e.cmdOK->click();
        boxes_.Answer(msgbox::kNo); // not saved to a file: leave all the same
        e.cmdCancel->click();
        if (e.isVisible()) ADD_FAILURE() << "the editor did not close";
    });
    w_->cmdSetup_Click();
    EXPECT_EQ(editors, 1);
    EXPECT_FALSE(busyInEditor) << "the editor's own commands may run";
    EXPECT_FALSE(gBusy);
    const std::vector<uint8_t> held = net_.Logger(0).ReadMemory(8, 13);
    EXPECT_EQ(std::string(held.begin(), held.end()), "North Renamed");
    EXPECT_EQ(north->Record().LoggerName, "North Renamed") << "read back after the editor";
    EXPECT_NE(south->Record().LoggerName, "North Renamed");
}

TEST_F(AccessCommandsTest, SetupWhoseReadBackFailsLeavesTheRecordAsTheLoggerSentIt) {
    clienttest::ImageSpec image;
    image.name = "North Weir";
    clienttest::Store(net_.Logger(0), clienttest::MakeImage(image, 3, 1));
    multi::frmClient* north = OpenWindow(1);
    ASSERT_TRUE(north);
    Activate(north);
    int editors = 0;
    DialogAnswer<frmSetup> editor([&](frmSetup& e) {
        ++editors;
        e.txtName->setText(QStringLiteral("Never programmed"));
        // The logger's line drops while the editor is open.
        ASSERT_TRUE(net_.Logger(0).AddFaults("noack*"));
        boxes_.Answer(msgbox::kNo).Answer(msgbox::kNo); // not saved, not programmed
        e.cmdCancel->click();
        if (e.isVisible()) ADD_FAILURE() << "the editor did not close";
    });
    w_->cmdSetup_Click();
    EXPECT_EQ(editors, 1);
    EXPECT_FALSE(gBusy);
    // The editor's entries never reach the record: it keeps what the logger
    // sent when the command began.
    EXPECT_EQ(north->Record().LoggerName, "North Weir");
    EXPECT_EQ(north->lblLoggerName->text(), QStringLiteral("North Weir"));
    EXPECT_EQ(net_.Logger(0).Counters(0x07).received, 0);
    const std::vector<uint8_t> held = net_.Logger(0).ReadMemory(8, 10);
    EXPECT_EQ(std::string(held.begin(), held.end()), "North Weir");
}

TEST_F(AccessCommandsTest, AForAllRunGoesOverEveryWindowAndLogsTheSilentLoggersFailure) {
    ASSERT_TRUE(OpenWindow(1) && OpenWindow(2) && OpenWindow(3));
    w_->mnuGetSettingsFACW_Click();
    multi::frmLog* log = w_->BatchLogWindow();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(multi::gLogOpen);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("Multiple Client Operation Log"));
    EXPECT_EQ(log->Text(), "Getting sample for client window North...OK\r\n"
                           "Getting sample for client window South...OK\r\n"
                           "Getting sample for client window Silent...FAIL\r\n"
                           "Done\r\n");
    EXPECT_EQ(log->txtLog->toPlainText().toStdString(),
              "Getting sample for client window North...OK\n"
              "Getting sample for client window South...OK\n"
              "Getting sample for client window Silent...FAIL\n"
              "Done\n");
    EXPECT_EQ(log->cmdClose->text(), QStringLiteral("Close"));
    EXPECT_TRUE(boxes_.Asked().empty()) << "a step shows no messages";
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(multi::gBatch);
    auto* north = dynamic_cast<multi::frmClient*>(multi::ClientWindowAt(0));
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(north->Record().SampleCount, 1);

    // Close hides the log; the next run shows it again, emptied.
    QWidget* frame = log->parentWidget();
    const QPoint where = frame->pos();
    log->cmdClose->click();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(multi::gLogOpen);
    net_.Logger(0).SetClock({2020, 1, 2, 3, 4, 5});
    boxes_.Answer(msgbox::kYes);
    w_->mnuSyncFACW_Click();
    EXPECT_EQ(w_->BatchLogWindow(), log);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->pos(), where);
    EXPECT_EQ(Titles(boxes_), std::vector<std::string>{"Synchronize Time"});
    EXPECT_EQ(log->Text(), "Syncing time for client window North...OK\r\n"
                           "Syncing time for client window South...OK\r\n"
                           "Syncing time for client window Silent...FAIL\r\n"
                           "Done\r\n");
    EXPECT_EQ(net_.Logger(0).Clock().year, QDate::currentDate().year());

    // No to the question: nothing is sent and the log stays as it was.
    boxes_.Answer(msgbox::kNo);
    const auto clears = net_.Logger(0).Counters(0x04).received;
    w_->mnuClearHistoryFACW_Click();
    EXPECT_EQ(net_.Logger(0).Counters(0x04).received, clears);
    EXPECT_EQ(boxes_.Asked().back().title, "Clear History");
    EXPECT_EQ(log->Text().substr(0, 7), "Syncing");

    // Closing the log with its frame unloads it.
    frame->close();
    EXPECT_FALSE(multi::gLogOpen);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w_->BatchLogWindow(), nullptr);
}

// The main window and the batch log ("Multiple Client Operation Log") show
// the program's picture; a logger's window keeps the picture of its state.
TEST_F(AccessCommandsTest, TheMainWindowAndTheLogShowTheProgramsPicture) {
    platform::SetProgramIcon(platform::Program::Access);
    const QImage picture = platform::DrawProgramIcon(platform::Program::Access, 32);
    ShownWindowIcons shown;
    multi::frmClient* north = OpenWindow(1);
    ASSERT_NE(north, nullptr);
    w_->mnuGetSettingsFACW_Click();
    multi::frmLog* log = w_->BatchLogWindow();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(ShownWindowIcons::IconOf(*w_), picture);
    EXPECT_EQ(ShownWindowIcons::IconOf(*log->parentWidget()), picture) << "the log's frame";
    EXPECT_EQ(ShownWindowIcons::IconOf(*log), picture);
    EXPECT_NE(ShownWindowIcons::IconOf(*w_->SubWindowOf(north)), picture) << "a logger's window shows its state";
    EXPECT_TRUE(shown.Without(picture).empty()) << ::testing::PrintToString(shown.Without(picture));
    QGuiApplication::setWindowIcon(QIcon());
}

TEST_F(AccessCommandsTest, CancelInTheLogStopsTheRunBeforeTheNextWindow) {
    ASSERT_TRUE(OpenWindow(1) && OpenWindow(2) && OpenWindow(3));
    bool pressed = false;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        multi::frmLog* log = w_->BatchLogWindow();
        if (pressed || !log || log->Text().find("window South...") == std::string::npos) return;
        pressed = true;
        log->cmdClose->click();
        log->cmdClose->click(); // a second click meanwhile does nothing
    });
    poll.start();
    boxes_.Answer(msgbox::kYes);
    w_->mnuStartupFACW_Click();
    poll.stop();
    ASSERT_TRUE(pressed);
    multi::frmLog* log = w_->BatchLogWindow();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->Text(), "Restarting sampling for client window North...OK\r\n"
                           "Restarting sampling for client window South...\r\n"
                           "Cancel Request...\r\n"
                           "OK\r\n"
                           "\r\n"
                           "Operation Cancelled\r\n");
    EXPECT_EQ(log->cmdClose->text(), QStringLiteral("Close"));
    EXPECT_EQ(boxes_.Asked()[0].title, "Restart Sampling");
    EXPECT_FALSE(gBusy);

    // No window open: the message, no question.
    for (multi::ClientWindow* w : multi::gClientWindows)
        if (w) w_->SubWindowOf(w)->close();
    w_->mnuStartupFACW_Click();
    EXPECT_EQ(boxes_.Asked().back().prompt, "There are no client windows active!");
    EXPECT_EQ(boxes_.Asked().back().title, "No Clients");
}

} // namespace

}  // namespace access_commands_test

// The Connect dialog and the modem dialler driven offscreen against the
// logger and modem emulators: a direct line, a dial, the failures, Cancel
// during the wake-up and during the dial, and the saved choices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/ModemEmulator.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/frmConnect.h"
#include "logger/windows/frmModem.h"
#include "platform/SettingsStore.h"
#include "platform/Ticks.h"

namespace connect_dialog_test {

using namespace std::chrono_literals;

namespace {

// One environment variable for the life of a test.
class EnvScope {
public:
    // Remembers any value the variable already had before overwriting it, so the destructor can
    // tell "was unset" from "was set to an empty string" and put back exactly one of the two.
    EnvScope(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) kept_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    // Restores the kept value, or removes the variable if there was none, so a later test sees the
    // environment as it was before this one.
    ~EnvScope() {
        if (had_) ::setenv(name_, kept_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is stored, so the name must outlive the scope; every caller here passes a
    // string literal.
    const char* name_;
    std::string kept_;
    bool had_ = false;
};

// Calls check every few milliseconds while the event queue runs (the
// dialog's waits keep it running) and runs act once check holds.
class WhenReady : public QObject {
public:
    // Polls only while some event loop runs, such as the dialog's exec() or PumpUntil; with no
    // loop running, check is never called and Done() stays false.
    WhenReady(std::function<bool()> check, std::function<void()> act) : check_(std::move(check)), act_(std::move(act)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            // done_ stops act from running a second time if another timeout is already queued when
            // the first one succeeds.
            if (done_ || !check_()) return;
            done_ = true;
            // The timer stops before act runs, so an act that clicks buttons and starts nested
            // waits cannot re-enter this lambda.
            timer_.stop();
            act_();
        });
        timer_.start(2);
    }
    // Tests assert this after the dialog closes, to prove their condition was really met and the
    // action really ran.
    bool Done() const { return done_; }

private:
    std::function<bool()> check_;
    std::function<void()> act_;
    QTimer timer_;
    bool done_ = false;
};

// A logger on COM9, a modem on COM10 that reaches it, a port without a
// device on COM11; short ticks; fresh settings and shared state.
class ConnectDialogTest : public ::testing::Test {
protected:
    // Each test gets its own temporary directory: COM9 and COM10 map to emulator links in it, and
    // COM11 maps to a path that is never created, so opening COM11 fails.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        loggerLink_ = dir_.filePath("logger").toStdString();
        modemLink_ = dir_.filePath("modem").toStdString();
        env_ = std::make_unique<EnvScope>("TAVIMO_COMPORTS", "COM9=" + loggerLink_ + ",COM10=" + modemLink_ +
                                                                 ",COM11=" + dir_.filePath("nothing").toStdString());
        // Points the settings at the temporary directory, so loading and saving never touch the
        // operator's real settings.
        settings_ = std::make_unique<EnvScope>("TAVIMO_SETTINGS_DIR", dir_.filePath("config").toStdString());
        // Short ticks make every tick-based wait in the dialog and the dialler finish quickly.
        platform::SetTickLength(10ms);
        // Language is shared state; it is kept here and put back in TearDown. The captions the
        // tests compare come out under the value set on the next line.
        keptLanguage_ = Language;
        Language = 9;
        // A second for each reply over the modem: a wait ends the moment its
        // bytes are there, so this costs nothing but room for a slow machine.
        gModemTimeout = 100;
        // These globals live for the whole process, so each test starts from a known "not
        // connected, direct line" state.
        gConnected = false;
        gUseModem = false;
        LoadConnectionSettings(); // the defaults of a first run
        // Eight analog channels differs from the emulator's five, so a later reading of 5 shows
        // that the count came from the logger.
        NumAnalogChannels = 8;
        NumDigitalChannels = 2;
    }
    // Closes the port before stopping the emulators, and sets the shared timeouts to 4 and 10 and
    // the tick length back to real, so the next test or suite does not inherit this test's values.
    void TearDown() override {
        ClosePort();
        if (modem_) modem_->Stop();
        if (logger_) logger_->Stop();
        gConnected = false;
        gModemTimeout = 4;
        gCommTimeout = 10;
        Language = keptLanguage_;
        platform::SetTickLength(platform::kRealTickLength);
    }

    // Starts a logger with 5 analog and 2 pulse channels on the link that COM9 names. An empty
    // faults string adds no faults. The returned reference belongs to logger_, so a later
    // StartLogger call leaves it dangling.
    emu::LoggerEmulator& StartLogger(const std::string& faults = "") {
        emu::LoggerOptions opt;
        opt.analog = 5;
        opt.pulse = 2;
        opt.linkPath = loggerLink_;
        logger_ = std::make_unique<emu::LoggerEmulator>(opt);
        std::string error;
        EXPECT_TRUE(logger_->Start(&error)) << error;
        if (!faults.empty()) {
            EXPECT_TRUE(logger_->AddFaults(faults, &error)) << error;
        }
        return *logger_;
    }
    // The modem is wired to the current logger's slave path; with no logger started that path is
    // empty. The delay sets how long the modem waits after a dial before it connects, so tests
    // pass 60s to keep it listening.
    emu::ModemEmulator& StartModem(const std::string& faults = "", std::chrono::milliseconds delay = 50ms) {
        emu::ModemOptions opt;
        opt.linkPath = modemLink_;
        opt.loggerPath = logger_ ? logger_->SlavePath() : std::string();
        opt.connectDelay = delay;
        modem_ = std::make_unique<emu::ModemEmulator>(opt);
        std::string error;
        EXPECT_TRUE(modem_->Start(&error)) << error;
        if (!faults.empty()) {
            EXPECT_TRUE(modem_->AddFaults(faults, &error)) << error;
        }
        return *modem_;
    }

    // Shows the dialog, runs prepare on it, clicks Connect and waits for the
    // dialog to close; the outcome.
    ConnectOutcome Connect(frmConnect& dlg, const std::function<void(frmConnect&)>& prepare = {}) {
        if (prepare) prepare(dlg);
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.cmdConnect()->click(); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&dlg] {
            ADD_FAILURE() << "the connect dialog did not close";
            if (auto* m = dlg.ModemWindow()) m->CancelButton()->click();
            dlg.SetCancelFlag(true);
        });
        guard.start(30000);
        // Blocks until the dialog closes; Outcome() is read only after that.
        dlg.exec();
        return dlg.Outcome();
    }

    // The port is found by prefix because ports named in the environment are listed as "COM10 -
    // …". setEditText puts the number into the field without adding it to the list.
    static void ChooseModem(frmConnect& dlg, const std::string& number) {
        dlg.optModem()->setChecked(true);
        dlg.cmbPort2()->setCurrentIndex(dlg.cmbPort2()->findText(QStringLiteral("COM10"), Qt::MatchStartsWith));
        dlg.cmbNumber()->setEditText(QString::fromStdString(number));
    }

    QTemporaryDir dir_;
    std::string loggerLink_, modemLink_;
    std::unique_ptr<EnvScope> env_, settings_;
    std::unique_ptr<emu::LoggerEmulator> logger_;
    std::unique_ptr<emu::ModemEmulator> modem_;
    int keptLanguage_ = 0;
};

// Copies the item texts in list order, so a whole combo box can be compared with a vector.
std::vector<std::string> Items(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
}

} // namespace

TEST_F(ConnectDialogTest, LoadsThePortsTheListsAndTheSavedChoices) {
    DirectPort = "COM9";
    DirectBaud = "115200";
    ModemPort = "COM10";
    // With DirectBaud at 115200 and ModemBaud unknown, the test shows that a saved rate is
    // selected when offered and the first rate is used otherwise.
    ModemBaud = "12345"; // not offered: 9600
    // The empty third entry is kept as an item of its own rather than skipped, as the list check
    // further down expects.
    ModemNumber = {"111", "222", "", "444"};
    gPhoneNumber = "222";
    ModemInit = "/tmp/init.txt";
    UseModemInit = 1;
    gUseModem = true;
    frmConnect dlg;
    auto ports = Items(dlg.cmbPort1());
    // There are eight plain entries, COM1 to COM8, and then the three ports from TAVIMO_COMPORTS,
    // each carrying a " - " suffix.
    ASSERT_EQ(ports.size(), 11u);
    EXPECT_EQ(ports[0], "COM1");
    EXPECT_EQ(ports[7], "COM8");
    EXPECT_EQ(ports[8].rfind("COM9 - ", 0), 0u) << ports[8];
    EXPECT_EQ(ports[9].rfind("COM10 - ", 0), 0u) << ports[9];
    EXPECT_EQ(ports[10].rfind("COM11 - ", 0), 0u) << ports[10];
    EXPECT_EQ(Items(dlg.cmbPort2()), ports);
    EXPECT_EQ(Items(dlg.cmbBaud1()), (std::vector<std::string>{"9600", "19200", "28800", "38400", "57600", "115200"}));
    // The modem list offers only two rates, so the saved 12345 is absent and the first item, 9600,
    // is selected.
    EXPECT_EQ(Items(dlg.cmbBaud2()), (std::vector<std::string>{"9600", "19200"}));
    // Index 8 is COM9 and index 9 is COM10: the saved names match the suffixed items.
    EXPECT_EQ(dlg.cmbPort1()->currentIndex(), 8);
    EXPECT_EQ(dlg.cmbPort2()->currentIndex(), 9);
    EXPECT_EQ(dlg.cmbBaud1()->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(dlg.cmbBaud2()->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(Items(dlg.cmbNumber()), (std::vector<std::string>{"111", "222", "", "444"}));
    EXPECT_EQ(dlg.cmbNumber()->currentText(), QStringLiteral("222"));
    EXPECT_EQ(dlg.txtConfiguration()->text(), QStringLiteral("/tmp/init.txt"));
    EXPECT_TRUE(dlg.chkInitFile()->isChecked());
    EXPECT_TRUE(dlg.optModem()->isChecked());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Connect"));
    EXPECT_EQ(dlg.cmdCancel()->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(dlg.Busy());

    // The first run's "Com1" selects item 0; the check box sets the flag.
    DirectPort = "Com1";
    gUseModem = false;
    frmConnect first;
    EXPECT_EQ(first.cmbPort1()->currentIndex(), 0);
    EXPECT_EQ(first.cmbBaud1()->currentText(), QStringLiteral("115200"));
    EXPECT_TRUE(first.optDirect()->isChecked());
    // Each click updates UseModemInit at once, without Connect being pressed.
    first.chkInitFile()->click();
    EXPECT_EQ(UseModemInit, 0);
    first.chkInitFile()->click();
    EXPECT_EQ(UseModemInit, 1);

    // Cancel with no attempt running closes the dialog and keeps the choices
    // of its fields.
    first.cmbNumber()->setEditText(QStringLiteral("999"));
    first.txtConfiguration()->setText(QStringLiteral("/x.txt"));
    first.optModem()->setChecked(true);
    // Cancel is queued so that it runs inside exec(); at that point no attempt is running, so the
    // dialog simply closes.
    QTimer::singleShot(0, &first, [&first] { first.cmdCancel()->click(); });
    first.exec();
    EXPECT_EQ(first.Outcome(), ConnectOutcome::Cancelled);
    // The typed number, the file path and the modem choice are written to the globals even though
    // the dialog was cancelled.
    EXPECT_EQ(gPhoneNumber, "999");
    EXPECT_EQ(ModemInit, "/x.txt");
    EXPECT_TRUE(gUseModem);
    EXPECT_FALSE(gConnected);
}

TEST_F(ConnectDialogTest, ADirectLineWakesTheLoggerAndReadsItsInformation) {
    auto& logger = StartLogger();
    MessageBoxScript boxes;
    DirectPort = "COM9";
    frmConnect dlg;
    EXPECT_EQ(Connect(dlg), ConnectOutcome::Connected);
    EXPECT_TRUE(boxes.Asked().empty());
    EXPECT_TRUE(gConnected);
    // gCommTimeout stays at 10 on a direct line; the modem test expects it to become gModemTimeout
    // instead.
    EXPECT_EQ(gCommTimeout, 10);
    EXPECT_TRUE(MSComm1().port.IsOpen());
    EXPECT_EQ(MSComm1().commPort, 9);
    // With first-run defaults the line opens at 38400, and that rate is then written back into
    // DirectBaud.
    EXPECT_EQ(MSComm1().settings, "38400,N,8,1");
    EXPECT_EQ(NumAnalogChannels, 5);
    EXPECT_EQ(NumDigitalChannels, 2);
    EXPECT_EQ(logger.WakeLetters(2), 1);
    // The information request was answered exactly once.
    EXPECT_EQ(logger.Counters(0x0F).replies, 1);
    EXPECT_EQ(DirectPort, "COM9");
    EXPECT_EQ(DirectBaud, "38400");
    EXPECT_FALSE(gUseModem);
}

TEST_F(ConnectDialogTest, FailuresShowTheirMessageAndClosePort) {
    struct Case {
        const char* name;
        const char* port;        // the direct line's port
        const char* loggerFaults;
        bool held;               // another program holds the port
        long id;                 // the message
        // Matched as a substring of everything written to standard error during Connect.
        std::string why;         // what standard error says ("" nothing)
    };
    const std::vector<Case> cases = {
        {"no device", "COM11", "", false, 169,
         "COM11 (" + dir_.filePath("nothing").toStdString() + ") did not open: no such port"},
        {"held by another program", "COM9", "", true, 169, "COM9 (" + loggerLink_ + ") did not open: port in use"},
        {"silent logger", "COM9", "noack*,nowake*", false, 170, ""},
    };
    // Each case gets a fresh logger on the same link; the previous one is stopped at the end of
    // the iteration so the link can be reused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& logger = StartLogger(c.loggerFaults);
        platform::SerialPort other;
        if (c.held) {
            // Opening the logger's link here first makes the dialog's own open find the port
            // already in use.
            ASSERT_EQ(other.Open(loggerLink_, "38400,N,8,1"), platform::PortError::None);
        }
        MessageBoxScript boxes;
        // Scripts an OK answer for the one message box, so the failure message does not block the
        // test.
        boxes.Answer(msgbox::kOk);
        DirectPort = c.port;
        frmConnect dlg;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Connect(dlg), ConnectOutcome::Failed);
        const std::string err = testing::internal::GetCapturedStderr();
        // The silent-logger case opens its port, so no "did not open" line may appear.
        if (c.why.empty()) {
            EXPECT_EQ(err.find("did not open"), std::string::npos) << err;
        } else {
            EXPECT_NE(err.find(c.why), std::string::npos) << err;
        }
        // A port that did not open is refused at once: not a byte was sent.
        if (c.id == 169) {
            EXPECT_EQ(logger.WakeLetters(0), 0);
        }
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].prompt, GetString(c.id));
        EXPECT_EQ(boxes.Asked()[0].title, GetString(148));
        EXPECT_EQ(boxes.Asked()[0].style, 48);
        EXPECT_FALSE(gConnected);
        EXPECT_FALSE(MSComm1().port.IsOpen());
        logger_->Stop();
    }
    // A silent logger: ten wake-up attempts, then the information asked for.
    EXPECT_EQ(logger_->WakeLetters(0), 10);
}

TEST_F(ConnectDialogTest, CancelDuringTheWakeUpStopsAfterTheCurrentAttempt) {
    auto& logger = StartLogger("noack*,nowake*");
    MessageBoxScript boxes;
    boxes.Answer(msgbox::kOk);
    DirectPort = "COM9";
    frmConnect dlg;
    // Cancels once the logger has seen at least two wake-up attempts. The second Connect click
    // checks that no new attempt starts while one is running.
    WhenReady cancel([&logger] { return logger.WakeLetters(0) >= 2; }, [&dlg] {
        EXPECT_TRUE(dlg.Busy());
        dlg.cmdCancel()->click();
        // A second Connect while the attempt runs is ignored.
        dlg.cmdConnect()->click();
    });
    EXPECT_EQ(Connect(dlg), ConnectOutcome::Cancelled);
    EXPECT_TRUE(cancel.Done());
    EXPECT_TRUE(dlg.CancelFlag());
    // The attempt already under way when Cancel came may finish, so at most one more wake-up is
    // counted.
    EXPECT_LE(logger.WakeLetters(0), 3);
    // The information was never asked for.
    EXPECT_EQ(logger.Counters(0x0F).received, 0);
    // The cancelled wake-up still ends with the same single message as a silent logger.
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].prompt, GetString(170));
    EXPECT_FALSE(gConnected);
    EXPECT_FALSE(MSComm1().port.IsOpen());
}

TEST_F(ConnectDialogTest, AModemDialReachesTheLogger) {
    auto& logger = StartLogger();
    auto& modem = StartModem();
    MessageBoxScript boxes;
    ModemNumber = {"111", "222", "333", "444"};
    frmConnect dlg;
    std::string dialogue;
    // Copies the dialler's text at the moment its tag becomes "Connect", because the window may be
    // gone by the time Connect() returns.
    WhenReady watch([&dlg] { return dlg.ModemWindow() && dlg.ModemWindow()->Tag() == "Connect"; }, [&dlg, &dialogue] {
        dialogue = dlg.ModemWindow()->Dialogue()->toPlainText().toStdString();
    });
    EXPECT_EQ(Connect(dlg, [](frmConnect& d) { ChooseModem(d, "333"); }), ConnectOutcome::Connected);
    EXPECT_TRUE(boxes.Asked().empty());
    EXPECT_TRUE(gConnected);
    // After a dial, the communication timeout switches to the modem timeout.
    EXPECT_EQ(gCommTimeout, gModemTimeout);
    EXPECT_EQ(MSComm1().commPort, 10);
    EXPECT_EQ(MSComm1().settings, "9600,N,8,1");
    // With no command file, the modem gets the reset, the fixed settings string and the tone dial,
    // in that order.
    EXPECT_EQ(modem.Commands(), (std::vector<std::string>{"ATZ", "ATE1V1Q0", "ATDT333"}));
    EXPECT_EQ(modem.Dialled(), (std::vector<std::string>{"333"}));
    EXPECT_EQ(NumAnalogChannels, 5);
    EXPECT_EQ(logger.Counters(0x0F).replies, 1);
    // The number moved to the front of the recent ones.
    EXPECT_EQ(ModemNumber, (std::array<std::string, 4>{"333", "111", "222", "444"}));
    EXPECT_EQ(ModemPort, "COM10");
    EXPECT_TRUE(gUseModem);
    // The window showed the modem's side of the dialogue.
    EXPECT_NE(dialogue.find("Sending Reset Command to Modem..."), std::string::npos);
    EXPECT_NE(dialogue.find("ATE1V1Q0"), std::string::npos);
    EXPECT_NE(dialogue.find("CONNECT 9600"), std::string::npos);
    // Carriage returns from the modem are removed from the text shown in the window.
    EXPECT_EQ(dialogue.find('\r'), std::string::npos);

    // Closing the port hangs the modem up.
    ClosePort();
    // The action is empty, so WhenReady serves only as a polled flag. PumpUntil runs events until
    // the flag is set or five seconds pass.
    WhenReady hungUp([&modem] { return !modem.Connected(); }, [] {});
    platform::PumpUntil([&hungUp] { return hungUp.Done(); }, platform::Deadline(5s));
    EXPECT_FALSE(modem.Connected());
}

TEST_F(ConnectDialogTest, TheCommandFileAndTheNumberGoToTheModem) {
    StartLogger();
    auto& modem = StartModem("nook@ATM0");
    MessageBoxScript boxes;
    QFile f(dir_.filePath("init.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A line that starts with a tab gives no command.
    f.write("AT&F ; factory\r\n\r\n\tATL3\r\natm0\r\n");
    f.close();
    frmConnect dlg;
    auto outcome = Connect(dlg, [this](frmConnect& d) {
        ChooseModem(d, "555.1234");
        d.chkInitFile()->setChecked(true);
        d.txtConfiguration()->setText(dir_.filePath("init.txt"));
    });
    EXPECT_EQ(outcome, ConnectOutcome::Connected);
    // ATM0 was not acknowledged the first time and was sent again.
    EXPECT_EQ(modem.Commands(), (std::vector<std::string>{"ATZ", "AT&F", "ATM0", "ATM0", "ATDT555.1234"}));
    EXPECT_EQ(ModemNumber[0], "555.1234");
    EXPECT_EQ(gPhoneNumber, "555.1234");
    EXPECT_TRUE(boxes.Asked().empty());
}

TEST_F(ConnectDialogTest, TheNumberIsDialledAndStoredAsTyped) {
    // Whatever the operator typed goes to the modem and into the recent
    // numbers unchanged; the dial is cancelled once the modem has it.
    const std::vector<std::string> numbers = {
        "555.1234", "  0711 555-12 34  ", "   ", " ;XYZ ", "9w555p1t2", "555,,ATH0", "(0711) 555\xC3\xA4",
    };
    StartLogger();
    // A 60-second connect delay keeps the modem listening after ATD, so every dial can be
    // cancelled before CONNECT arrives.
    auto& modem = StartModem("", 60s);
    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        ModemNumber = {"111", "222", "333", "444"};
        // Only commands sent after this count belong to the current number.
        const size_t before = modem.Commands().size();
        MessageBoxScript boxes;
        frmConnect dlg;
        WhenReady cancel(
            [&] {
                if (!dlg.ModemWindow()) return false;
                const auto commands = modem.Commands();
                // The dial is taken as received once the newest command starts with ATD.
                return commands.size() > before && commands.back().rfind("ATD", 0) == 0;
            },
            [&dlg] { dlg.ModemWindow()->CancelButton()->click(); });
        EXPECT_EQ(Connect(dlg, [&](frmConnect& d) { ChooseModem(d, number); }), ConnectOutcome::Cancelled);
        EXPECT_TRUE(boxes.Asked().empty());
        ASSERT_GT(modem.Commands().size(), before);
        // The emulator reads Windows-1252 bytes: "\xE4" is the typed "ä".
        std::string sent = number;
        // Swaps the two UTF-8 bytes of "ä" for the single byte that the expected command contains.
        if (auto pos = sent.find("\xC3\xA4"); pos != std::string::npos) sent.replace(pos, 2, "\xE4");
        EXPECT_EQ(modem.Commands().back(), "ATDT" + sent);
        // The typed number goes to the front and the oldest entry, "444", drops off, even when the
        // number is blank or odd.
        EXPECT_EQ(ModemNumber, (std::array<std::string, 4>{number, "111", "222", "333"}));
        EXPECT_EQ(gPhoneNumber, number);
        EXPECT_EQ(dlg.cmbNumber()->currentText().toStdString(), number);
    }
}

TEST_F(ConnectDialogTest, DialProblemsShowTheirMessages) {
    struct Case {
        const char* name;
        std::string number;
        QString commandFile; // "" when none is used
        long id;
        long title;
    };
    // A command file over 1 MiB is refused like one that cannot be read.
    QFile big(dir_.filePath("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("ATL1\r\n");
    // The file is grown to one byte past the limit, so only its size, not its content, decides the
    // refusal.
    ASSERT_TRUE(big.resize(kMaxModemCommandFileBytes + 1));
    big.close();
    const std::vector<Case> cases = {
        {"no number", "", QString(), 171, 149},
        {"no command file", "555", dir_.filePath("missing.txt"), 173, 150},
        {"command file over 1 MiB", "555", big.fileName(), 173, 150},
    };
    StartLogger();
    auto& modem = StartModem();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxScript boxes;
        boxes.Answer(msgbox::kOk);
        frmConnect dlg;
        auto outcome = Connect(dlg, [&](frmConnect& d) {
            ChooseModem(d, c.number);
            // The check box is ticked only when the case names a file; "no number" runs with no
            // command file at all.
            d.chkInitFile()->setChecked(!c.commandFile.isEmpty());
            d.txtConfiguration()->setText(c.commandFile);
        });
        EXPECT_EQ(outcome, ConnectOutcome::Failed);
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].prompt, GetString(c.id));
        EXPECT_EQ(boxes.Asked()[0].title, GetString(c.title));
        EXPECT_EQ(boxes.Asked()[0].style, 16);
        EXPECT_FALSE(MSComm1().port.IsOpen());
    }
    // No case sent a single command: each problem is caught before the modem is used.
    EXPECT_TRUE(modem.Commands().empty());
}

TEST_F(ConnectDialogTest, CancelDuringTheDial) {
    struct Case {
        const char* name;
        std::string faults;
        std::chrono::milliseconds delay;
        std::function<bool(emu::ModemEmulator&, frmModem*)> when;
    };
    const std::vector<Case> cases = {
        // Still waiting for CONNECT.
        {"listening", "", 60s, [](emu::ModemEmulator& m, frmModem*) { return m.Dialled().size() == 1; }},
        // BUSY does not end the wait; Cancel does.
        {"busy", "busy", 20ms,
         [](emu::ModemEmulator&, frmModem* w) { return w->Dialogue()->toPlainText().contains(QStringLiteral("BUSY")); }},
        // A modem that never acknowledges ATZ: sent again and again.
        {"no OK", "nook*", 20ms, [](emu::ModemEmulator& m, frmModem*) { return m.Commands().size() >= 2; }},
        // A modem that says nothing at all.
        {"silence", "silence*", 20ms, [](emu::ModemEmulator& m, frmModem*) { return m.Commands().size() >= 2; }},
    };
    auto& logger = StartLogger();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's emulator is destroyed before a new one takes over the same link
        // path.
        modem_.reset();
        auto& modem = StartModem(c.faults, c.delay);
        MessageBoxScript boxes;
        frmConnect dlg;
        // Fires only once the dialler window exists and the case's moment has come; the case's
        // check receives that window.
        WhenReady cancel([&] { return dlg.ModemWindow() && c.when(modem, dlg.ModemWindow()); },
                         [&dlg] { dlg.ModemWindow()->CancelButton()->click(); });
        EXPECT_EQ(Connect(dlg, [](frmConnect& d) { ChooseModem(d, "42"); }), ConnectOutcome::Cancelled);
        EXPECT_TRUE(cancel.Done());
        EXPECT_TRUE(boxes.Asked().empty()); // a cancelled dial shows nothing
        EXPECT_FALSE(gConnected);
        EXPECT_FALSE(MSComm1().port.IsOpen());
        modem.Stop();
    }
    // No dial in this test connected, so the logger was never woken.
    EXPECT_EQ(logger.WakeLetters(0), 0);
}

TEST_F(ConnectDialogTest, EscOrTheCloseBoxOnTheDiallerIsAnErrorAsIsAVanishedModem) {
    // Only the dialler's Cancel button cancels: Esc and the close box end the
    // dial without a result, and the dialog says that no modem answers.
    struct Case {
        const char* name;
        std::string faults;
        std::function<bool(emu::ModemEmulator&)> when;
        std::function<void(frmModem*)> close;
    };
    // Sends the Escape key press straight to the dialler window.
    auto esc = [](frmModem* w) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &key);
    };
    auto closeBox = [](frmModem* w) { w->close(); };
    auto listening = [](emu::ModemEmulator& m) { return m.Dialled().size() == 1; };
    auto waitingForOk = [](emu::ModemEmulator& m) { return m.Commands().size() >= 2; };
    const std::vector<Case> cases = {
        {"Esc while listening", "", listening, esc},
        {"close box while listening", "", listening, closeBox},
        {"Esc while waiting for OK", "nook*", waitingForOk, esc},
        {"close box while waiting for OK", "nook*", waitingForOk, closeBox},
    };
    auto& logger = StartLogger();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modem_.reset();
        auto& modem = StartModem(c.faults, 60s);
        MessageBoxScript boxes;
        boxes.Answer(msgbox::kOk);
        frmConnect dlg;
        std::string tag;
        WhenReady close([&] { return dlg.ModemWindow() && c.when(modem); },
                        [&] {
                            // A QPointer is used because closing may delete the window; the tag is
                            // read only if the window survives.
                            QPointer<frmModem> w(dlg.ModemWindow());
                            c.close(w);
                            if (w) tag = w->Tag();
                        });
        // Unlike the Cancel button, Esc and the close box make the whole attempt fail.
        EXPECT_EQ(Connect(dlg, [](frmConnect& d) { ChooseModem(d, "42"); }), ConnectOutcome::Failed);
        EXPECT_TRUE(close.Done());
        EXPECT_EQ(tag, "Error");
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].prompt, GetString(172));
        EXPECT_EQ(boxes.Asked()[0].title, GetString(150));
        EXPECT_EQ(boxes.Asked()[0].style, 16);
        EXPECT_FALSE(gConnected);
        EXPECT_FALSE(MSComm1().port.IsOpen());
        modem.Stop();
    }
    EXPECT_EQ(logger.WakeLetters(0), 0);
    {
        // The modem goes away while it dials: the dialler ends with "Error"
        // and the dialog reports that no modem answers.
        modem_.reset();
        // The 60-second delay keeps the modem listening, so stopping it below happens before
        // CONNECT.
        auto& modem = StartModem("", 60s);
        MessageBoxScript boxes;
        boxes.Answer(msgbox::kOk);
        frmConnect dlg;
        // Stops the modem emulator as soon as it has received the dial.
        WhenReady vanish([&] { return dlg.ModemWindow() && modem.Dialled().size() == 1; }, [&] { modem.Stop(); });
        EXPECT_EQ(Connect(dlg, [](frmConnect& d) { ChooseModem(d, "42"); }), ConnectOutcome::Failed);
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].prompt, GetString(172));
        EXPECT_EQ(boxes.Asked()[0].title, GetString(150));
    }
}

TEST_F(ConnectDialogTest, TheChoicesAreSavedAndReadBack) {
    StartLogger();
    StartModem();
    MessageBoxScript boxes;
    frmConnect dlg;
    auto outcome = Connect(dlg, [](frmConnect& d) {
        ChooseModem(d, "0711 555");
        // Modem rate index 1 is 19200 and direct rate index 5 is 115200; only the modem rate
        // should be saved.
        d.cmbBaud2()->setCurrentIndex(1);
        d.cmbBaud1()->setCurrentIndex(5);
    });
    ASSERT_EQ(outcome, ConnectOutcome::Connected);
    ClosePort();
    // Saving is done here, after the port is closed, from ConnectionSettingValues().
    ASSERT_TRUE(platform::SaveSettings(kLoggerSettingsApp, kLoggerSettingsSection, ConnectionSettingValues()));
    const auto path = platform::SettingsFilePath("Tavimo Logger");
    // The file lies under the directory that TAVIMO_SETTINGS_DIR names.
    EXPECT_EQ(path.rfind(dir_.filePath("config").toStdString(), 0), 0u) << path;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));

    // Clearing the globals means that every value checked next must come from the saved file.
    DirectPort = DirectBaud = ModemPort = ModemBaud = gPhoneNumber = "";
    ModemNumber = {};
    gUseModem = false;
    LoadConnectionSettings();
    EXPECT_EQ(ModemPort, "COM10");
    EXPECT_EQ(ModemBaud, "19200");
    EXPECT_EQ(DirectBaud, "38400"); // the direct line was not used: not taken
    EXPECT_EQ(ModemNumber[0], "0711 555");
    EXPECT_EQ(gPhoneNumber, "0711 555");

    // A new dialog shows what was read back.
    gUseModem = true;
    frmConnect again;
    // Index 9 is the COM10 entry.
    EXPECT_EQ(again.cmbPort2()->currentIndex(), 9);
    EXPECT_EQ(again.cmbBaud2()->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(again.cmbNumber()->currentText(), QStringLiteral("0711 555"));
    EXPECT_EQ(again.cmbNumber()->itemText(0), QStringLiteral("0711 555"));
}

TEST_F(ConnectDialogTest, ThePhoneNumberKeepsWhatIsTypedAndRefusesWhatCannotBeSent) {
    frmConnect dlg;
    // The dialog is shown and focused so that the key events and the later focus change behave as
    // they do for an operator.
    dlg.show();
    dlg.activateWindow();
    QLineEdit* number = dlg.cmbNumber()->lineEdit();
    number->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(number->hasFocus());
    // setText places the starting text directly; the semicolon and "ATH0" in it are not refused.
    number->setText(QStringLiteral(" 0711;ATH0 555 "));
    // A character that Windows-1252 cannot carry is refused as it is typed;
    // one that it can is taken.
    for (const QString& typed : {QStringLiteral("\u4E2D"), QStringLiteral("\u00E4")}) {
        // Qt::Key_unknown carries the character only in the event text, so the field judges the
        // character alone.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(number, &key);
    }
    dlg.txtConfiguration()->setFocus();
    QApplication::processEvents();
    // No rule rewrites it when the focus leaves.
    EXPECT_EQ(dlg.cmbNumber()->currentText(), QStringLiteral(" 0711;ATH0 555 \u00E4"));
    EXPECT_TRUE(dlg.txtConfiguration()->hasFocus());
    dlg.hide();
}

}  // namespace connect_dialog_test

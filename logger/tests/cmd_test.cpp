// The logger commands: BCD, the clock text both ways, the logging state,
// and every command's request and reply against the logger emulator,
// faults included.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "logger/Localize.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/tests/LoggerLink.h"
#include "platform/LocaleInfo.h"

namespace cmd_test {

using namespace std::chrono_literals;
using namespace protocol;
using Bytes = std::vector<uint8_t>;

namespace {

// Makes the pattern the injected locale's short-date pattern, with the other LocaleFacts fields at
// their defaults. The injection lasts until a TearDown injects std::nullopt.
void UseDatePattern(const std::string& pattern) {
    platform::LocaleFacts f;
    f.shortDatePattern = pattern;
    platform::InjectLocale(f);
}

// Fixture for tests that inject a locale, so that a failing case cannot leave its pattern in place
// for the next test.
class LocaleTest : public ::testing::Test {
protected:
    void TearDown() override { platform::InjectLocale(std::nullopt); }
};

} // namespace

TEST(Bcd, ConvertsBothWays) {
    struct Case {
        int n;
        uint8_t bcd;
        const char* text;
    } cases[] = {
        {0, 0x00, "00"}, {9, 0x09, "09"}, {10, 0x10, "10"}, {25, 0x25, "25"},
        {59, 0x59, "59"}, {99, 0x99, "99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToBcd(c.n), c.bcd) << c.n;
        EXPECT_EQ(FromBcd(c.bcd), c.n) << c.n;
        EXPECT_EQ(BcdText(c.bcd), c.text) << c.n;
    }
    // Beyond two digits the tens run on into the high nibble.
    EXPECT_EQ(ToBcd(159), 0xF9);
    // The inverse of the case above: the high nibble 15 counts as 15 tens, so 15 * 10 + 9 = 159.
    EXPECT_EQ(FromBcd(0xF9), 159);
    // Nibbles 10..15 show as the characters after "9".
    EXPECT_EQ(BcdText(0x0A), "0:");
    // Each nibble is added to '0', so 10 gives ':' and 15 gives '?'.
    EXPECT_EQ(BcdText(0xFF), "??");
    EXPECT_EQ(BcdText(0xB5), ";5");
}

TEST(ClockText, ParsesTwentyFourAndTwelveHourTexts) {
    // The accepted cases show that years come out as two digits (2024 → 24, 1999 → 99). In 12-hour
    // text, 12 AM is hour 0 and 12 PM is hour 12. Fractional hours round half to even (7.5 → 8,
    // 6.5 → 6).
    struct Case {
        const char* text;
        bool ok;
        ClockFields f;
    } cases[] = {
        {"12/31/2024 23:59:58", true, {24, 12, 31, 23, 59, 58}},
        {"12/31/24 11:59:58 PM", true, {24, 12, 31, 23, 59, 58}},
        {"1/1/24 12:00:00 AM", true, {24, 1, 1, 0, 0, 0}},
        {"1/1/24 12:00:00 PM", true, {24, 1, 1, 12, 0, 0}},
        {"1/1/24 1:02:03 AM", true, {24, 1, 1, 1, 2, 3}},
        {"03/07/11 14:05:00", true, {11, 3, 7, 14, 5, 0}},
        {" 3/ 7/1999  4:05:09", true, {99, 3, 7, 4, 5, 9}},
        {"3/7/11 7.5:05:00", true, {11, 3, 7, 8, 5, 0}}, // rounded, halves to even
        {"3/7/11 6.5:05:00", true, {11, 3, 7, 6, 5, 0}},
        // Read as the sample interval's number is: an exponent belongs to it.
        {"3/7/11 1e1:05:00", true, {11, 3, 7, 10, 5, 0}},
        {"", false, {}},
        {"12-31-2024 23:59:58", false, {}},
        {"12/31/2024", false, {}},
        {"12/31/2024 23:59", false, {}},
        {"12/31/2024T23:59:58", false, {}},
        {"23:59:58 12/31/2024", false, {}},
    };
    for (const auto& c : cases) {
        ClockFields f;
        // A mismatch in acceptance stops the test here. Fields are compared only for accepted
        // texts, since a refused text promises no field values.
        ASSERT_EQ(ParseClockText(c.text, f), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(f.year, c.f.year) << c.text;
        EXPECT_EQ(f.month, c.f.month) << c.text;
        EXPECT_EQ(f.day, c.f.day) << c.text;
        EXPECT_EQ(f.hour, c.f.hour) << c.text;
        EXPECT_EQ(f.minute, c.f.minute) << c.text;
        EXPECT_EQ(f.second, c.f.second) << c.text;
    }
}

TEST_F(LocaleTest, ClockReplyBecomesTheLocaleDateAndA24HourTime) {
    // In the hour byte, bit 6 marks the 12-hour form and bit 5 marks PM (0x68 is PM 8, shown as
    // 20; 0x52 is AM 12, shown as 00). Without bit 6 the byte is plain BCD, with bit 5 as a tens
    // digit (0x21 is 21). Years print as two digits here, except 1999, 2179 and a year-first
    // pattern.
    struct Case {
        const char* pattern;
        Bytes reply; // second minute hour dow day month year
        const char* text;
    } cases[] = {
        {"M/d/yyyy", {0x58, 0x59, 0x68, 1, 0x31, 0x12, 0x24}, "12/31/24 20:59:58"}, // 12-hour, PM 8
        {"M/d/yyyy", {0x58, 0x59, 0x72, 1, 0x31, 0x12, 0x24}, "12/31/24 12:59:58"}, // PM 12
        {"M/d/yyyy", {0x58, 0x59, 0x52, 1, 0x31, 0x12, 0x24}, "12/31/24 00:59:58"}, // AM 12
        {"M/d/yyyy", {0x58, 0x59, 0x41, 1, 0x31, 0x12, 0x24}, "12/31/24 01:59:58"}, // AM 1
        {"M/d/yyyy", {0x58, 0x59, 0x21, 1, 0x31, 0x12, 0x24}, "12/31/24 21:59:58"}, // 24-hour
        {"M/d/yyyy", {0x05, 0x04, 0x03, 1, 0x09, 0x02, 0x07}, "2/9/07 03:04:05"},
        // Day 0 of month 0 of 2000 rolls back into 1999, which keeps its digits.
        {"M/d/yyyy", {0, 0, 0, 0, 0, 0, 0}, "11/30/1999 00:00:00"},
        {"MM/dd/yyyy", {0, 0, 0x12, 0, 0x29, 0x02, 0x24}, "02/29/24 12:00:00"},
        {"M/d/yyyy", {0, 0, 0x12, 0, 0x30, 0x02, 0x24}, "3/1/24 12:00:00"},
        {"dd.MM.yyyy", {0x58, 0x59, 0x23, 1, 0x31, 0x12, 0x24}, "31.12.24 23:59:58"},
        {"dd.MM.yyyy", {0, 0, 0, 0, 0x01, 0x01, 0x00}, "01.01.00 00:00:00"},
        {"yyyy-MM-dd", {0x58, 0x59, 0x23, 1, 0x31, 0x12, 0x24}, "2024-12-31 23:59:58"}, // year first: kept
        {"d/M/yy", {0x58, 0x59, 0x23, 1, 0x31, 0x12, 0x24}, "31/12/24 23:59:58"},
        // An absent clock chip reads all 0xFF: shown digit by digit, no crash.
        {"M/d/yyyy", Bytes(7, 0xFF), "2/12/2179 37:??:??"},
    };
    for (const auto& c : cases) {
        UseDatePattern(c.pattern);
        // The reply pointer is read as seven BCD bytes, in the order given in the Case comment.
        EXPECT_EQ(ClockTextFromReply(c.reply.data()), c.text) << c.pattern << " " << ::testing::PrintToString(c.reply);
    }
}

TEST(LoggingState, FollowsTheStatusBitsInOrder) {
    // The cases show the order of the checks. Without bit 7 (0x0080) the state is Not Logging,
    // whatever else is set. With bit 7, bit 11 wins (0x3880 is still Alarm 1), then bit 13, then
    // bit 12, and otherwise the state is Logging.
    struct Case {
        long status;
        int id;
        const char* text;
    } cases[] = {
        {0x0000, 16, "Not Logging"},
        {0x0800, 16, "Not Logging"}, // bit 11 without bit 7
        {0x3800, 16, "Not Logging"},
        {0x0080, 15, "Logging"},
        {0x0880, 17, "Waiting for Alarm 1"},
        {0x3880, 17, "Waiting for Alarm 1"},
        {0x2080, 18, "Stopped by Alarm 2"},
        {0x3080, 18, "Stopped by Alarm 2"}, // bit 13 before bit 12
        {0x1080, 19, "Logging Until Alarm 2"},
        {0xC07F | 0x0080, 15, "Logging"},  // other bits do not count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoggingStateId(c.status), c.id) << std::hex << c.status;
        // The id and its text are checked separately, so a change to either the bit rules or the
        // string table shows up.
        EXPECT_EQ(GetString(c.id), c.text);
    }
}

// ---- Against the emulator ----

namespace {

class CommandTest : public testlink::LoggerLinkTest {
protected:
    // Later expectations depend on these options: 123 for the status count, 37 and 7 for the info,
    // and the leap-day clock for the read text.
    CommandTest() : LoggerLinkTest([] {
        emu::LoggerOptions o;
        o.analog = 4;
        o.pulse = 1;
        o.firmware = 37;
        o.deviceType = 7;
        o.records = 123;
        o.clock = emu::CivilTime{2024, 2, 29, 13, 45, 7};
        return o;
    }()) {}
    void SetUp() override {
        LoggerLinkTest::SetUp();
        // Fixes the date pattern so that clock texts have the M/d form with a two-digit year,
        // whatever the host locale. LoggerLinkTest's TearDown clears the injection.
        UseDatePattern("M/d/yyyy");
    }
    Bytes LastRequest() const {
        // Returns an empty Bytes when the emulator logged no request. Tests compare whole
        // requests, with the command byte first.
        auto r = logger_.Requests();
        return r.empty() ? Bytes{} : r.back();
    }
};

} // namespace

TEST_F(CommandTest, SetLoggerClockSendsBcdInTwentyFourHourForm) {
    // The chip starts in 12-hour mode, so the test shows that the PM text is sent as hour 0x23.
    // The fourth byte is the day of week, and it is 0x01 in both requests here.
    logger_.SetClock12Hour(true);
    ASSERT_TRUE(SetLoggerClock("12/31/24 11:58:57 PM"));
    EXPECT_EQ(LastRequest(), (Bytes{0x01, 0x57, 0x58, 0x23, 0x01, 0x31, 0x12, 0x24}));
    const emu::CivilTime t = logger_.Clock();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 58);
    EXPECT_FALSE(logger_.Clock12Hour()); // the 24-hour form switches the chip's mode

    ASSERT_TRUE(SetLoggerClock("1/1/2024 12:00:00 AM"));
    // 12 AM is sent as hour 0x00, and each field is BCD (year 24 is 0x24).
    EXPECT_EQ(LastRequest(), (Bytes{0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x24}));
}

TEST_F(CommandTest, SetLoggerClockRefusesBadTextsAndMissingDone) {
    // Zeroes the counters, so that the check below proves the three refused texts never reached
    // the port.
    logger_.ResetCounters();
    EXPECT_FALSE(SetLoggerClock("the 31st of December"));
    EXPECT_FALSE(SetLoggerClock("12/31/24 160:00:00"));  // not a BCD byte
    EXPECT_FALSE(SetLoggerClock("12/-1/24 10:00:00"));
    EXPECT_EQ(logger_.Counters(kCmdSetClock).received, 0); // nothing was sent

    // The clock is set, but its done-byte is lost.
    Fault("nodone@01");
    // The number after @ in a fault is the command byte in hex, as the loop in
    // ActionCommandsSendTheirGuardsAndWaitForDone builds it.
    EXPECT_FALSE(SetLoggerClock("12/31/24 10:00:00"));
    EXPECT_EQ(logger_.Counters(kCmdSetClock).received, 1); // acknowledged, so not sent again
    // The month shows that the clock was set even though the call reported failure.
    EXPECT_EQ(logger_.Clock().month, 12);
    // A date the clock cannot hold is acknowledged but not taken.
    EXPECT_FALSE(SetLoggerClock("2/30/24 10:00:00"));
    // The month is still 12, left by the earlier setting.
    EXPECT_EQ(logger_.Clock().month, 12);
}

TEST_F(CommandTest, ReadLoggerClockInBothModesAndOnFailure) {
    const std::string expected = "2/29/24 13:45:07";
    EXPECT_EQ(ReadLoggerClock(), expected);
    EXPECT_EQ(LastRequest(), Bytes{0x00});
    logger_.SetClock12Hour(true);
    logger_.SetClock({2024, 2, 29, 13, 45, 7});
    EXPECT_EQ(ReadLoggerClock(), expected);
    logger_.SetClock({2024, 2, 29, 0, 45, 7});
    EXPECT_EQ(ReadLoggerClock(), "2/29/24 00:45:07");

    struct Case {
        const char* fault;
        const char* text;
    } cases[] = {
        {"badclock", "2/12/2179 37:??:??"}, // a reply, however odd, is shown
        {"wronglen@00", kClockFailureText},
        {"badcrc@00*", kClockFailureText},
        {"noack@00*", kClockFailureText},
    };
    for (const auto& c : cases) {
        // Clearing the faults first keeps each case to its own fault. Settle then drains any late
        // or damaged bytes before the next read.
        logger_.ClearFaults();
        Fault(c.fault);
        EXPECT_EQ(ReadLoggerClock(), c.text) << c.fault;
        Settle();
    }
}

TEST_F(CommandTest, ReadLoggerStatusTakesCountAndWord) {
    struct Case {
        std::optional<long> records;
        uint16_t status;
        long count;
        const char* state;
    } cases[] = {
        {std::nullopt, 0x0080, 123, "Logging"},
        {0x123456, 0x0880, 0x123456, "Waiting for Alarm 1"},
        {0, 0x3080, 0, "Stopped by Alarm 2"},
        {0xFFFFFF, 0x0000, 0xFFFFFF, "Not Logging"},
    };
    for (const auto& c : cases) {
        // std::nullopt uses the emulator's own 123 records. The other cases reach 0xFFFFFF, the
        // largest count in these cases.
        logger_.SetRecordCountOverride(c.records);
        logger_.SetStatusWord(c.status);
        ASSERT_TRUE(ReadLoggerStatus());
        EXPECT_EQ(LastRequest(), Bytes{0x0C});
        EXPECT_EQ(gRecordCount, c.count);
        EXPECT_EQ(gLoggerStatus, c.status);
        EXPECT_EQ(gLoggingState, c.state);
    }
    Fault("noack@0C*");
    logger_.SetStatusWord(0x0080);
    EXPECT_FALSE(ReadLoggerStatus());
    // Both values are left over from the last case (status 0x0000), not from the new word 0x0080,
    // so a failed read changes nothing.
    EXPECT_EQ(gRecordCount, 0xFFFFFF); // unchanged
    EXPECT_EQ(gLoggingState, "Not Logging");
    // Four successful reads take one request each, and the failed read accounts for three.
    EXPECT_EQ(logger_.Counters(kCmdStatus).received, 4 + 3);
}

TEST_F(CommandTest, ReadLoggerInfoTakesOnlyValidChannelCounts) {
    struct Case {
        const char* fault;
        bool ok;
        int analog, pulse;
    } cases[] = {
        {"", true, 4, 1},
        {"channels=8/2", true, 8, 2},
        {"channels=1/0", true, 1, 0},
        {"channels=0/0", false, 1, 0},
        {"channels=9/0", false, 1, 0},
        {"channels=2/3", false, 1, 0},
        {"channels=255/255", false, 1, 0},
    };
    // Order matters here. Refused cases expect 1 and 0 because the preceding "channels=1/0" case
    // stored them, and a refusal leaves them as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        logger_.ClearFaults();
        if (*c.fault) Fault(c.fault);
        // A refused case uses firmware 99, so the check below proves that the version is taken
        // even from a refused reply.
        logger_.SetFirmware(c.ok ? 37 : 99);
        // These are reset before each case, so that a refusal shows as untouched defaults.
        gFirmwareVersion = 0;
        gSODSupported = false;
        gDeviceType = 0;
        EXPECT_EQ(ReadLoggerInfo(), c.ok);
        EXPECT_EQ(LastRequest(), Bytes{0x0F});
        EXPECT_EQ(gFirmwareVersion, c.ok ? 37 : 99); // kept either way
        EXPECT_EQ(NumAnalogChannels, c.analog);
        EXPECT_EQ(NumDigitalChannels, c.pulse);
        EXPECT_EQ(gSODSupported, c.ok);
        EXPECT_EQ(gDeviceType, c.ok ? 7 : 0);
    }
    logger_.ClearFaults();
    // With the relay on and sample-on-demand off, the reply reports device type 220 and clears a
    // preset gSODSupported.
    logger_.SetRelay(true);
    logger_.SetSampleOnDemand(false);
    gSODSupported = true;
    ASSERT_TRUE(ReadLoggerInfo());
    EXPECT_EQ(gDeviceType, 220);
    EXPECT_FALSE(gSODSupported);

    Fault("noack@0F*");
    gFirmwareVersion = 5;
    EXPECT_FALSE(ReadLoggerInfo());
    EXPECT_EQ(gFirmwareVersion, 5); // no reply: nothing changes
}

TEST_F(CommandTest, ActionCommandsSendTheirGuardsAndWaitForDone) {
    struct Case {
        const char* name;
        bool (*run)();
        Bytes request;
    } cases[] = {
        {"ClearMemory", ClearMemory, {0x04, kGuardClearHistory.first, kGuardClearHistory.second}},
        {"RestartSampling", RestartSampling, {0x0B, kGuardRestartSampling.first, kGuardRestartSampling.second}},
        {"ResetPulseAccumulators", ResetPulseAccumulators, {0x0E, 0x03}},
        {"InitializeFlash", InitializeFlash, {0x06, kGuardInitFlash.first, kGuardInitFlash.second, 0, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger_.ClearFaults();
        logger_.ResetCounters();
        // A successful run sends exactly the listed request and gets one done-byte.
        EXPECT_TRUE(c.run());
        EXPECT_EQ(LastRequest(), c.request);
        EXPECT_EQ(logger_.Counters(c.request[0]).done, 1);

        if (c.request[0] == kCmdInitFlash) continue; // its long wait has a test of its own
        // Indexes the hex digits by the command byte, which only works for command bytes below
        // 0x10 (0x04, 0x0B and 0x0E here).
        Fault(std::string("nodone@0") + "0123456789ABCDEF"[c.request[0]]);
        EXPECT_FALSE(c.run());
        // One request comes from the successful run above and one from this failed run.
        EXPECT_EQ(logger_.Counters(c.request[0]).received, 2); // no resend after an acknowledgement
    }
}

TEST_F(CommandTest, ActionCommandsChangeTheLogger) {
    // Settings on page 0, history from page 8.
    logger_.WriteMemory(0, Bytes{'T', 'L', '2', '-', '0', '0', '0', '1'});
    ASSERT_EQ(logger_.RecordCount(), 123);
    ASSERT_TRUE(ClearMemory());
    EXPECT_EQ(logger_.RecordCount(), 0);
    // ClearMemory empties the history but keeps page 0.
    EXPECT_EQ(logger_.ReadMemory(0, 3), (Bytes{'T', 'L', '2'}));

    logger_.SetStatusWord(0x2000);
    ASSERT_TRUE(RestartSampling());
    // RestartSampling replaces the stopped-by-alarm word 0x2000 with plain logging.
    EXPECT_EQ(logger_.StatusWord(), 0x0080);

    logger_.SetPulseCount(0, 1234);
    ASSERT_TRUE(ResetPulseAccumulators());
    EXPECT_EQ(logger_.PulseCount(0), 0);

    logger_.GenerateHistory(10);
    ASSERT_TRUE(InitializeFlash());
    // InitializeFlash erases page 0 as well, to 0xFF bytes.
    EXPECT_EQ(logger_.ReadMemory(0, 3), Bytes(3, 0xFF)); // the id goes too
    EXPECT_EQ(logger_.RecordCount(), 0);
}

TEST_F(CommandTest, InitializeFlashWaitsLongForItsDone) {
    // 450 ticks at 1 ms: a done-byte after 200 ms is in time, none is not.
    platform::SetTickLength(1ms);
    gCommTimeout = 50;
    logger_.SetFlashInitDelay(200ms);
    EXPECT_TRUE(InitializeFlash());
    Fault("nodone@06");
    EXPECT_FALSE(InitializeFlash());
    // One request each for the timely and the missing done-byte, with no resend.
    EXPECT_EQ(logger_.Counters(kCmdInitFlash).received, 2);
}

}  // namespace cmd_test

// The setup file: the writer against golden files, read-back, the reader's
// rules, malformed, truncated and hostile files, the Windows-1252 bytes on
// disk, and the recent-file rules of the setup editor's file commands.
#include <gtest/gtest.h>

#include <QDir>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "builds/oxygen/Oxygen.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/config.h"
#include "logger_app/logic/SetupFile.h"
#include "logger_app/logic/UserSettings.h"
#include "platform/LocaleInfo.h"

namespace setup_file_test {

namespace {

// The golden files are found beside this source through __FILE__, so they are read from the source
// tree whatever the build directory is.
const std::filesystem::path kGoldenDir = std::filesystem::path(__FILE__).parent_path() / "golden";

// Binary mode keeps CR LF and the Windows-1252 bytes exactly as they are; a file that cannot be
// opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is flushed and closed at the end of the statement, so the bytes are on disk
// before the next line reads them.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every settings variable that a setup file can hold, to compare whole.
auto Snapshot() {
    // Copies of every setup variable in one tuple, so a single == tells whether a load changed
    // anything, down to each element of the channel arrays.
    return std::make_tuple(
        LoggerName, SampleInterval, NumAnalogChannels, NumDigitalChannels, AnalogEnable, DigitalEnable,
        DataWrapAroundFlag, FixedBaudRate, SensorWarmupTime, EngUnits, AlarmSec, AlarmMin, AlarmHour, AlarmEnable,
        EnableSOD, LoggingStyle, Deadband, DecPlaces, RawScaleLower, RawScaleUpper, LowerLimit, UpperLimit,
        DisplayBottom, DisplayTop, PulseUnit, PO2Channel, PO2Units, WaterTempChannel, WaterTempUnits,
        ConductivityManualEntry, ConductivityManual, ConductivityManualEntryUnits, ConductivityChannel,
        ConductivityUnits, AirPressureManualEntry, AirPressureManual, AirPressureManualEntryUnits,
        AirPressureChannel, AirPressureUnits, EnableSalinityDisplay, SalinityDisplayChannel,
        EnableO2SaturationDisplay, O2SaturationDisplayChannel, EnableO2ConcentrationDisplay,
        O2ConcentrationDisplayChannel, O2ConcentrationDisplayUnits);
}

// Settings unlike the defaults in every variable, with texts outside ASCII
// that Windows-1252 has.
void SetCustomSettings() {
    // Starting from the defaults means any variable not set below keeps its default, not a value
    // left by an earlier test.
    SetDefaultSettings();
    LoggerName = "Teich Süd – Zulauf";
    SampleInterval = "15 minutes";
    DataWrapAroundFlag = 0;
    FixedBaudRate = 3;
    SensorWarmupTime = 45;
    EnableSOD = 1;
    // Appears as 130 in the written file, as ValueForms checks.
    LoggingStyle = 0x82;
    Deadband = 1234;
    // Each of the eight analog channels gets values of its own: enable alternates 0 and 1, units
    // run "u0".."u7", decimals run 0..6 then 0, and the raw scale ends all differ. A channel read
    // into the wrong index therefore shows up in the snapshot.
    for (size_t i = 0; i < 8; ++i) {
        AnalogEnable[i] = i % 2;
        EngUnits[i] = "u" + std::to_string(i);
        DecPlaces[i] = static_cast<uint8_t>(i % 7);
        RawScaleLower[i] = static_cast<int>(100 * i);
        RawScaleUpper[i] = static_cast<int>(60000 + i);
    }
    // Numbers as the editor holds them: short decimals, which the file
    // keeps exactly.
    LowerLimit = {0, -2.5, -5, 0.1, 1000000, -0.000123, 42, 7.25};
    // Short decimals from 1e-05 to 1.23456e+20 cover both the plain form and the exponent form of
    // the writer.
    UpperLimit = {100, 123.456, 124.456, 24, 99999.95, 1.5, 65535, 0.3};
    DisplayBottom = {0, -0.001, -0.002, -1e-05, 3.14159, -7, 12.5, 0};
    DisplayTop = {1e-05, 2e-05, 100, 1.23456e+20, 50, 20, 8.5, 1};
    EngUnits[2] = "°C";
    EngUnits[5] = "µS/cm";
    DigitalEnable = {0, 1};
    // Indices 8 and 9 hold the two digital channels' units and decimals, after the eight analog
    // ones.
    EngUnits[8] = "Gallonen";
    EngUnits[9] = "m³";
    DecPlaces[8] = 3;
    DecPlaces[9] = 1;
    PulseUnit = {0.01, 2.5};
    AlarmEnable = {1, 0};
    AlarmSec = {5, 59};
    AlarmMin = {30, 0};
    AlarmHour = {23, 7};
    PO2Channel = 1;
    PO2Units = 1;
    WaterTempChannel = 2;
    WaterTempUnits = 1;
    ConductivityManualEntry = 0;
    ConductivityManual = 1413.5;
    ConductivityManualEntryUnits = 1;
    ConductivityChannel = 3;
    ConductivityUnits = 1;
    AirPressureManualEntry = 0;
    AirPressureManual = 1013.25;
    AirPressureManualEntryUnits = 2;
    AirPressureChannel = 4;
    AirPressureUnits = 5;
    EnableSalinityDisplay = 1;
    SalinityDisplayChannel = 5;
    EnableO2SaturationDisplay = 1;
    O2SaturationDisplayChannel = 6;
    EnableO2ConcentrationDisplay = 1;
    O2ConcentrationDisplayChannel = 0;
    O2ConcentrationDisplayUnits = 1;
}

// A fixed header keeps the written text identical on every run, which the golden comparison relies
// on.
const SetupFileHeader kHeader{"TavimoDOMonitor", 2, 0, 0, "5/14/2010", "8:29:18 PM"};

// Each case runs with the "M/d/yyyy", '.' locale, three analog channels and one digital channel,
// and default settings. The language and the recent-file globals are saved and put back
// afterwards, so edits by the file-command tests do not leak out.
class SetupFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Injected locale facts replace the machine's locale, so separators and date forms do not
        // depend on where the tests run.
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false, '.'});
        savedLanguage_ = Language;
        Language = 9;
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        SetDefaultSettings();
        savedLastFilePath_ = LastFilePath;
        savedLastFile_ = LastFile;
    }
    void TearDown() override {
        platform::InjectLocale(std::nullopt);
        Language = savedLanguage_;
        LastFilePath = savedLastFilePath_;
        LastFile = savedLastFile_;
    }

    // Every file of a case goes into the fixture's own temporary folder, which disappears with the
    // fixture.
    std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

    // The file's text after writing the current settings.
    std::string Written() {
        // SetupFileText builds the bytes in memory. OverwritesAWholeFile shows that they are the
        // same bytes WriteSetupFile puts on disk.
        std::string bytes;
        EXPECT_TRUE(SetupFileText(kHeader, bytes).ok());
        return bytes;
    }

    QTemporaryDir dir_;
    int savedLanguage_ = 9;
    std::string savedLastFilePath_;
    std::array<std::string, 4> savedLastFile_;
};

// ---- Writing ----

TEST_F(SetupFileTest, GoldenFiles) {
    // When this environment variable is set, each produced file is copied over its golden file and
    // nothing is compared; otherwise the written file must match the golden file byte for byte.
    const bool update = std::getenv("TAVIMO_UPDATE_GOLDEN") != nullptr;
    struct Case {
        const char* file;
        void (*settings)();
    };
    const Case cases[] = {
        {"setup_defaults.set", [] { SetDefaultSettings(); }},
        {"setup_custom.set", &SetCustomSettings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        c.settings();
        const std::string path = Path(c.file);
        ASSERT_TRUE(WriteSetupFile(path, kHeader).ok());
        const std::string written = ReadFile(path);
        const auto golden = kGoldenDir / c.file;
        if (update) {
            std::ofstream(golden, std::ios::binary) << written;
            continue;
        }
        EXPECT_EQ(written, ReadFile(golden));
    }
}

// The writer emits a fixed sequence of keys. All eight analog blocks, both digital blocks and both
// alarm blocks appear, although SetUp sets three analog channels and one digital channel. The 21
// [DO] keys follow them.
TEST_F(SetupFileTest, LinesInOrderWithCrLf) {
    const std::string text = Written();
    // Every line ends with CR LF; no CR or LF stands alone.
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < text.size()) {
        const size_t crlf = text.find("\r\n", start);
        ASSERT_NE(crlf, std::string::npos) << "the last line has no CR LF";
        const std::string line = text.substr(start, crlf - start);
        ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        // A section header is kept whole as its own entry; any other line is keyed by the text
        // before its first '='.
        keys.push_back(line[0] == '[' ? line : line.substr(0, line.find('=')));
        start = crlf + 2;
    }
    std::vector<std::string> expected = {"Program", "Version", "Date", "Time", "LoggerName", "SampleInterval",
                                         "NumAnalogChannels", "NumDigitalChannels", "DataWrapAroundFlag",
                                         "SensorWarmupTime", "LoggingStyle", "Deadband", "EnableSOD",
                                         "FixedBaudRate"};
    for (int n = 0; n < 8; ++n)
        expected.insert(expected.end(), {"[Analog Channel]", "Channel", "Enable", "EngUnits", "DecPlaces",
                                         "RawScaleLower", "RawScaleUpper", "LowerLimit", "UpperLimit", "DisplayTop",
                                         "DisplayBottom"});
    for (int n = 0; n < 2; ++n)
        expected.insert(expected.end(), {"[Digital Channel]", "Channel", "Enable", "EngUnits", "DecPlaces", "PulseUnit"});
    for (int n = 0; n < 2; ++n)
        expected.insert(expected.end(), {"[Alarm]", "Channel", "Enable", "AlarmSec", "AlarmMin", "AlarmHour"});
    expected.insert(expected.end(),
                    {"[DO]", "PO2Channel", "PO2Units", "WaterTempChannel", "WaterTempUnits",
                     "ConductivityManualEntry", "ConductivityManual", "ConductivityManualEntryUnits",
                     "ConductivityChannel", "ConductivityUnits", "AirPressureManualEntry", "AirPressureManual",
                     "AirPressureManualEntryUnits", "AirPressureChannel", "AirPressureUnits", "EnableSalinityDisplay",
                     "SalinityDisplayChannel", "EnableO2SaturationDisplay", "O2SaturationDisplayChannel",
                     "EnableO2ConcentrationDisplay", "O2ConcentrationDisplayChannel", "O2ConcentrationDisplayUnits"});
    EXPECT_EQ(keys, expected);
}

// Numbers are written with "." whatever the locale: doubles in their shortest form with an
// upper-case exponent, such as 1e-05 as "1E-05"; whole numbers plain; texts unchanged. Writing
// again under a decimal-comma locale must give the same bytes.
TEST_F(SetupFileTest, ValueForms) {
    SetCustomSettings();
    NumAnalogChannels = 8;
    NumDigitalChannels = 2;
    // Eight analog and two digital channels here, so the counts written in the header differ from
    // SetUp's.
    const std::string text = Written();
    // Numbers with "." on any locale, integers plain, negatives with "-",
    // texts as held; no blanks around "=".
    for (const char* line : {"Version=2.0.0\r\n", "NumAnalogChannels=8\r\n", "NumDigitalChannels=2\r\n",
                             "LoggingStyle=130\r\n", "Deadband=1234\r\n", "LowerLimit=-5\r\n",
                             "UpperLimit=124.456\r\n", "DisplayBottom=-0.001\r\n", "DisplayTop=1E-05\r\n",
                             "DisplayTop=1.23456E+20\r\n", "LowerLimit=-0.000123\r\n", "UpperLimit=99999.95\r\n",
                             "PulseUnit=0.01\r\n", "PulseUnit=2.5\r\n", "AlarmHour=23\r\n",
                             "ConductivityManual=1413.5\r\n", "SampleInterval=15 minutes\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    platform::InjectLocale(platform::LocaleFacts{7, "dd.MM.yyyy", true, ','});
    EXPECT_EQ(Written(), text);
}

// Characters outside ASCII are stored as their single Windows-1252 bytes. Reading the file
// converts them back to the UTF-8 the program holds.
TEST_F(SetupFileTest, NamesOutsideAsciiAreWindows1252OnDisk) {
    LoggerName = "Teich Süd – 5 €";
    EngUnits[0] = "°C";
    const std::string path = Path("name.set");
    ASSERT_TRUE(WriteSetupFile(path, kHeader).ok());
    const std::string bytes = ReadFile(path);
    EXPECT_NE(bytes.find("LoggerName=Teich S\xFC" "d \x96 5 \x80\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("EngUnits=\xB0" "C\r\n"), std::string::npos);
    // 0xC3 would be the UTF-8 lead byte of ü.
    EXPECT_EQ(bytes.find("\xC3"), std::string::npos) << "UTF-8 on disk";

    SetDefaultSettings();
    ASSERT_TRUE(ReadSetupFile(path).ok());
    EXPECT_EQ(LoggerName, "Teich Süd – 5 €");
    EXPECT_EQ(EngUnits[0], "°C");
}

// A text that Windows-1252 cannot hold, one with a line break of either kind, or one that is not
// valid UTF-8 fails with NotEncodable. The file already on disk keeps its old bytes.
TEST_F(SetupFileTest, UnwritableTextsFailAndKeepTheOldFile) {
    const std::string path = Path("old.set");
    WriteFile(path, "old contents");
    const std::string kept = ReadFile(path);
    for (const std::string& name : {std::string("Pond 水"), std::string("two\r\nlines"), std::string("lf\nonly")}) {
        SCOPED_TRACE(name);
        LoggerName = name;
        EXPECT_EQ(WriteSetupFile(path, kHeader).error, SetupFileError::NotEncodable);
        EXPECT_EQ(ReadFile(path), kept);
    }
    LoggerName = "ok";
    EngUnits[9] = "\xE2\x82";  // malformed UTF-8
    EXPECT_EQ(WriteSetupFile(path, kHeader).error, SetupFileError::NotEncodable);
    EXPECT_EQ(ReadFile(path), kept);
}

// Each failed open reports OpenFailed and creates no missing folder. The final listing shows that
// no temporary file remains beside the folder.
TEST_F(SetupFileTest, WriteFailuresLeaveNothingBehind) {
    EXPECT_EQ(WriteSetupFile(Path("missing/x.set"), kHeader).error, SetupFileError::OpenFailed);
    EXPECT_FALSE(QDir(QString::fromStdString(Path("missing"))).exists());
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    EXPECT_EQ(WriteSetupFile(Path("folder"), kHeader).error, SetupFileError::OpenFailed);
    EXPECT_EQ(WriteSetupFile("", kHeader).error, SetupFileError::OpenFailed);
    // Only the folder made above: no temporary file was left.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("folder")});
}

// A longer existing file is cut to the new text, not just overwritten at its start: afterwards it
// equals the written text exactly.
TEST_F(SetupFileTest, OverwritesAWholeFile) {
    const std::string path = Path("x.set");
    WriteFile(path, std::string(100000, 'x'));
    ASSERT_TRUE(WriteSetupFile(path, kHeader).ok());
    EXPECT_EQ(ReadFile(path), Written());
}

// SetupFileHeaderNow takes the date and time from the clock in the injected locale's forms.
// "dd.MM.yyyy" gives ten characters with '.' third; the time has eight characters with ':' third.
// The "M/d/yyyy" locale's time ends with AM or PM.
TEST_F(SetupFileTest, HeaderNowFollowsTheLocale) {
    platform::InjectLocale(platform::LocaleFacts{7, "dd.MM.yyyy", true, ','});
    const SetupFileHeader h = SetupFileHeaderNow("TavimoDOMonitor", 2, 1, 9);
    EXPECT_EQ(h.program, "TavimoDOMonitor");
    EXPECT_EQ(std::tie(h.major, h.minor, h.revision), std::make_tuple(2, 1, 9));
    ASSERT_EQ(h.date.size(), 10u);
    EXPECT_EQ(h.date[2], '.');
    ASSERT_EQ(h.time.size(), 8u);
    EXPECT_EQ(h.time[2], ':');
    platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false, '.'});
    const std::string t = SetupFileHeaderNow("x", 0, 0, 0).time;
    EXPECT_TRUE(t.ends_with(" AM") || t.ends_with(" PM")) << t;
}

// "Date=" is today with its whole year in the desktop's English and German
// locales, whose own short dates have two digits.
TEST_F(SetupFileTest, DateOfTheDesktopsLocalesHasTheWholeYear) {
    // Real Qt locales are passed through LocaleFactsOf here, instead of hand-made facts. The date
    // is read both before and after the call, so a run across midnight accepts either day.
    const struct {
        QLocale locale;
        const char* pattern;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "M/d/yyyy"},
        {QLocale(QLocale::German, QLocale::Germany), "dd.MM.yyyy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        platform::InjectLocale(platform::LocaleFactsOf(c.locale));
        const QDate before = QDate::currentDate();
        const SetupFileHeader h = SetupFileHeaderNow("TavimoDOMonitor", 2, 1, 9);
        const QDate after = QDate::currentDate();
        std::string bytes;
        ASSERT_TRUE(SetupFileText(h, bytes).ok());
        const std::string today = "Date=" + platform::FormatShortDate(c.pattern, after.year(), after.month(), after.day());
        const std::string yesterday =
            "Date=" + platform::FormatShortDate(c.pattern, before.year(), before.month(), before.day());
        const size_t at = bytes.find("Date=");
        ASSERT_NE(at, std::string::npos);
        const std::string line = bytes.substr(at, bytes.find("\r\n", at) - at);
        EXPECT_TRUE(line == today || line == yesterday) << line;
        // The line must end with the four-digit year, not the two digits of the locales' own short
        // dates.
        EXPECT_TRUE(line.ends_with(std::to_string(after.year())) || line.ends_with(std::to_string(before.year())))
            << line;
    }
}

// ---- Reading back ----

TEST_F(SetupFileTest, ReadBackGivesTheSettingsWritten) {
    // Write, overwrite every variable, then read back: the snapshot must match for each channel
    // count, one analog and no digital channel included, because all blocks are written and read
    // whatever the counts.
    for (auto counts : {std::pair{3, 1}, std::pair{8, 2}, std::pair{1, 0}}) {
        NumAnalogChannels = static_cast<uint8_t>(counts.first);
        NumDigitalChannels = static_cast<uint8_t>(counts.second);
        // The unary + turns the capture-less lambda into a plain function pointer, so both entries
        // of the list share one type.
        for (void (*settings)() : {+[] { SetDefaultSettings(); }, &SetCustomSettings}) {
            settings();
            const auto before = Snapshot();
            const std::string path = Path("back.set");
            ASSERT_TRUE(WriteSetupFile(path, kHeader).ok());
            SetCustomSettings();
            LoggerName = "something else";
            ASSERT_TRUE(ReadSetupFile(path).ok());
            EXPECT_TRUE(Snapshot() == before) << "analog " << counts.first;
        }
    }
}

// The file's channel counts are not applied on reading; the counts already set, which come from
// the logger, stay.
TEST_F(SetupFileTest, ChannelCountsComeFromTheLogger) {
    NumAnalogChannels = 8;
    NumDigitalChannels = 2;
    const std::string text = Written();
    NumAnalogChannels = 2;
    NumDigitalChannels = 0;
    ASSERT_TRUE(ApplySetupFileText(text).ok());
    EXPECT_EQ(NumAnalogChannels, 2);
    EXPECT_EQ(NumDigitalChannels, 0);
}

// ---- The reader's rules ----

struct RuleCase {
    // One file text and its expected result; line is the 1-based failing line, or 0 on success,
    // and check runs only when the load succeeds.
    const char* what;
    std::string text;
    SetupFileError error;  // None: loads
    int line;              // the failing line
    std::function<void()> check;
};

// A load starts from the defaults and applies the lines in order. Keys must match exactly, values
// are trimmed, and the first '=' splits a line. One-character keys and lines without '=' are
// skipped. Channel keys use the index from the last Channel= line, which is kept across headers.
// The first word of a header decides where Enable, EngUnits and DecPlaces go. An error reports
// BadIndex or BadValue with its line and leaves every setting as it was.
TEST_F(SetupFileTest, ReaderRules) {
    const RuleCase cases[] = {
        {"a name alone loads as the defaults with that name", "LoggerName=Pond 3\r\n", SetupFileError::None, 0,
         [] {
             const std::string name = LoggerName;
             EXPECT_EQ(name, "Pond 3");
             const auto loaded = Snapshot();
             SetDefaultSettings();
             LoggerName = name;
             EXPECT_TRUE(Snapshot() == loaded);
         }},
        {"blanks around a value are trimmed", "LoggerName=   Pond 3  \r\nEngUnits=x\r\n", SetupFileError::None, 0,
         [] { EXPECT_EQ(LoggerName, "Pond 3"); }},
        {"a key in other letters or with a blank is skipped", "loggername=a\r\nLoggerName =b\r\n LoggerName=c\r\n",
         SetupFileError::None, 0, [] { EXPECT_EQ(LoggerName, "Tavimo Logger"); }},
        {"the first = decides the key", "LoggerName=a=b\r\n", SetupFileError::None, 0,
         [] { EXPECT_EQ(LoggerName, "a=b"); }},
        {"a one-character key is skipped", "[Analog Channel]\r\nX=abc\r\n=5\r\nEnable=0\r\n", SetupFileError::None, 0,
         [] { EXPECT_EQ(AnalogEnable[0], 0); }},
        {"lines without = are skipped", "just text\r\n\r\n   \r\nLoggerName=n\r\n", SetupFileError::None, 0,
         [] { EXPECT_EQ(LoggerName, "n"); }},
        {"[DO] ends the channel section", "[Analog Channel]\r\nChannel=2\r\n[DO]\r\nEnable=0\r\n",
         SetupFileError::None, 0, [] { EXPECT_EQ(AnalogEnable[2], 1); }},
        {"Enable outside a section is not even converted", "Enable=abc\r\n[Other]\r\nEnable=-7\r\n",
         SetupFileError::None, 0, [] { EXPECT_EQ(AnalogEnable, (std::array<uint8_t, 8>{1, 1, 1, 1, 1, 1, 1, 1})); }},
        {"a header does not reset the index", "[Analog Channel]\r\nChannel=1\r\n[Digital Channel]\r\nEnable=0\r\n",
         SetupFileError::None, 0, [] { EXPECT_EQ(DigitalEnable, (std::array<uint8_t, 2>{1, 0})); }},
        {"a header is chosen by its first word", "[AnalogX]\r\nChannel=7\r\nEnable=0\r\n[Alarms]\r\nChannel=1\r\nEnable=1\r\n",
         SetupFileError::None, 0, [] {
             EXPECT_EQ(AnalogEnable[7], 0);
             EXPECT_EQ(AlarmEnable[1], 1);
         }},
        {"headers are case-sensitive", "[analog channel]\r\nEnable=0\r\n", SetupFileError::None, 0,
         [] { EXPECT_EQ(AnalogEnable[0], 1); }},
        {"pulse units and decimals follow the analog ones",
         "[Digital Channel]\r\nChannel=1\r\nEngUnits=Liter\r\nDecPlaces=4\r\n", SetupFileError::None, 0, [] {
             EXPECT_EQ(EngUnits[9], "Liter");
             EXPECT_EQ(DecPlaces[9], 4);
             EXPECT_EQ(EngUnits[1], "%");
         }},
        {"units in an alarm block are ignored", "[Alarm]\r\nEngUnits=x\r\nDecPlaces=zz\r\n", SetupFileError::None, 0,
         [] { EXPECT_EQ(EngUnits[0], "%"); }},
        {"channel keys of any section use the index",
         "[Alarm]\r\nChannel=1\r\nRawScaleUpper=1000\r\nLowerLimit=-3\r\nPulseUnit=0.5\r\n[Analog Channel]\r\nAlarmHour=13\r\n",
         SetupFileError::None, 0, [] {
             EXPECT_EQ(RawScaleUpper[1], 1000);
             EXPECT_EQ(LowerLimit[1], -3.0);
             EXPECT_EQ(PulseUnit[1], 0.5);
             EXPECT_EQ(AlarmHour[1], 13);
         }},
        {"a number with a decimal comma", "[Analog Channel]\r\nLowerLimit=1,5\r\nUpperLimit= 2.25e1 \r\n",
         SetupFileError::None, 0, [] {
             EXPECT_EQ(LowerLimit[0], 1.5);
             EXPECT_EQ(UpperLimit[0], 22.5);
         }},
        {"a number that is no number reads as 0", "[Analog Channel]\r\nDisplayTop=abc\r\n", SetupFileError::None, 0,
         [] { EXPECT_EQ(DisplayTop[0], 0.0); }},
        {"whole numbers round halves to even", "SensorWarmupTime=2.5\r\nDeadband=-3.5\r\nFixedBaudRate=3.51\r\n",
         SetupFileError::None, 0, [] {
             EXPECT_EQ(SensorWarmupTime, 2);
             EXPECT_EQ(Deadband, -4);
             EXPECT_EQ(FixedBaudRate, 4);
         }},
        {"32-bit values beyond 16 bits", "Deadband=99999\r\n[Analog Channel]\r\nRawScaleLower=-70000\r\n",
         SetupFileError::None, 0, [] {
             EXPECT_EQ(Deadband, 99999);
             EXPECT_EQ(RawScaleLower[0], -70000);
         }},
        {"header keys and channel counts are not read",
         "Program=x\r\nVersion=a.b\r\nDate=?\r\nTime=?\r\nNumAnalogChannels=99\r\nNumDigitalChannels=-1\r\n",
         SetupFileError::None, 0, [] {
             EXPECT_EQ(NumAnalogChannels, 3);
             EXPECT_EQ(NumDigitalChannels, 1);
         }},
        {"unknown keys are skipped", "Foo=bar\r\nFlowMode=9\r\n", SetupFileError::None, 0, [] {}},
        {"empty texts", "LoggerName=\r\n[Analog Channel]\r\nEngUnits=\r\n", SetupFileError::None, 0, [] {
             EXPECT_EQ(LoggerName, "");
             EXPECT_EQ(EngUnits[0], "");
         }},
        {"the oxygen keys in any section", "[Alarm]\r\nPO2Channel=3\r\nConductivityManual=12,5\r\nAirPressureUnits=9\r\n",
         SetupFileError::None, 0, [] {
             EXPECT_EQ(PO2Channel, 3);
             EXPECT_EQ(ConductivityManual, 12.5);
             EXPECT_EQ(AirPressureUnits, 9);
         }},
        {"a file without [DO] leaves the oxygen defaults", "LoggerName=general\r\n[Alarm]\r\nChannel=1\r\n",
         SetupFileError::None, 0, [] {
             EXPECT_EQ(ConductivityManualEntry, 1);
             EXPECT_EQ(AirPressureManualEntryUnits, 6);
         }},
        {"Windows-1252 bytes", "LoggerName=Teich S\xFC" "d \x80\r\n", SetupFileError::None, 0,
         [] { EXPECT_EQ(LoggerName, "Teich Süd €"); }},
        {"lone CR ends a line", "LoggerName=a\rSampleInterval=2 hours\r", SetupFileError::None, 0, [] {
             EXPECT_EQ(LoggerName, "a");
             EXPECT_EQ(SampleInterval, "2 hours");
         }},
        {"lone LF ends a line", "LoggerName=a\nSampleInterval=2 hours\n\n", SetupFileError::None, 0, [] {
             EXPECT_EQ(LoggerName, "a");
             EXPECT_EQ(SampleInterval, "2 hours");
         }},
        {"a last line without a line end", "SampleInterval=1 day\r\nLoggerName=last", SetupFileError::None, 0,
         [] { EXPECT_EQ(LoggerName, "last"); }},
        {"an empty file loads the defaults", "", SetupFileError::None, 0, [] {}},

        {"index 8 in an analog block", "[Analog Channel]\r\nChannel=8\r\nEnable=0\r\n", SetupFileError::BadIndex, 3,
         nullptr},
        {"index 8 alone is no error", "[Analog Channel]\r\nChannel=8\r\n", SetupFileError::None, 0, [] {}},
        {"a negative index", "Channel=-1\r\n[Analog Channel]\r\nLowerLimit=1\r\n", SetupFileError::BadIndex, 3,
         nullptr},
        {"pulse index 2", "[Digital Channel]\r\nChannel=2\r\nDecPlaces=1\r\n", SetupFileError::BadIndex, 3, nullptr},
        {"pulse unit index 2", "Channel=2\r\nPulseUnit=1\r\n", SetupFileError::BadIndex, 2, nullptr},
        {"alarm index 2", "Channel=2\r\nAlarmMin=1\r\n", SetupFileError::BadIndex, 2, nullptr},
        {"a byte of 256", "DataWrapAroundFlag=256\r\n", SetupFileError::BadValue, 1, nullptr},
        {"a negative byte", "[Alarm]\r\nEnable=-1\r\n", SetupFileError::BadValue, 2, nullptr},
        {"a word for a byte", "LoggingStyle=fast\r\n", SetupFileError::BadValue, 1, nullptr},
        {"an empty byte", "[Analog Channel]\r\nEnable=\r\n", SetupFileError::BadValue, 2, nullptr},
        {"a decimal comma in a whole number on a '.' locale", "SensorWarmupTime=1,5\r\n", SetupFileError::BadValue, 1,
         nullptr},
        {"a 32-bit overflow", "Deadband=3000000000\r\n", SetupFileError::BadValue, 1, nullptr},
        {"a 16-bit overflow", "Channel=40000\r\n", SetupFileError::BadValue, 1, nullptr},
        {"an alarm field beyond 16 bits", "AlarmSec=-32769\r\n", SetupFileError::BadValue, 1, nullptr},
        {"an oxygen byte of 300", "PO2Channel=300\r\n", SetupFileError::BadValue, 1, nullptr},
        {"an error after good lines", "LoggerName=a\r\nSampleInterval=b\r\n[Analog Channel]\r\nEnable=2x\r\n",
         SetupFileError::BadValue, 4, nullptr},
    };
    // Custom settings before each case make both outcomes visible. A success shows default values
    // wherever the file is silent, and a failure must leave the custom snapshot untouched.
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetDefaultSettings();
        LoggerName = "Tavimo Logger";
        SetCustomSettings();
        const auto before = Snapshot();
        const SetupFileResult r = ApplySetupFileText(c.text);
        EXPECT_EQ(r.error, c.error);
        if (c.error == SetupFileError::None) {
            if (c.check) c.check();
        } else {
            EXPECT_EQ(r.line, c.line);
            // A failed load changes nothing.
            EXPECT_TRUE(Snapshot() == before);
        }
    }
}

// Whole numbers follow the locale's decimal separator and round halves to even, so on a ',' locale
// 1,5 and 2,5 both give 2, while 1.5 is BadValue. Doubles accept either separator on every locale.
TEST_F(SetupFileTest, WholeNumbersByTheLocalesRules) {
    // A decimal comma locale reads 1,5 as one and a half, halves to even.
    platform::InjectLocale(platform::LocaleFacts{7, "dd.MM.yyyy", true, ','});
    ASSERT_TRUE(ApplySetupFileText("SensorWarmupTime=1,5\r\nEnableSOD=2,5\r\n").ok());
    EXPECT_EQ(SensorWarmupTime, 2);
    EXPECT_EQ(EnableSOD, 2);
    EXPECT_EQ(ApplySetupFileText("SensorWarmupTime=1.5\r\n").error, SetupFileError::BadValue);
    // Doubles take "." and "," on every locale.
    ASSERT_TRUE(ApplySetupFileText("PulseUnit=0.25\r\nChannel=1\r\nPulseUnit=0,75\r\n").ok());
    EXPECT_EQ(PulseUnit, (std::array<double, 2>{0.25, 0.75}));
}

// ---- Files on disk ----

TEST_F(SetupFileTest, PathsThatAreNoSetupFile) {
    // ReadSetupFile rejects anything that is not an existing regular file with NotRegular. The
    // FIFO case also shows that the call returns instead of waiting for a writer. A file over
    // kMaxSetupFileBytes fails with TooLarge. No case changes the settings.
    SetCustomSettings();
    const auto before = Snapshot();
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    const std::string fifo = Path("fifo.set");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = Path("large.set");
    WriteFile(large, "LoggerName=big\r\n" + std::string(kMaxSetupFileBytes, ' '));
    const struct {
        std::string path;
        SetupFileError error;
    } cases[] = {
        {Path("missing.set"), SetupFileError::NotRegular},
        {Path("folder"), SetupFileError::NotRegular},
        {fifo, SetupFileError::NotRegular},  // and it does not block
        {"/dev/zero", SetupFileError::NotRegular},
        {"", SetupFileError::NotRegular},
        {large, SetupFileError::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReadSetupFile(c.path).error, c.error);
        EXPECT_TRUE(Snapshot() == before);
    }
}

// A file with no permissions fails to open with ReadFailed. Root ignores file modes, so the case
// is skipped there.
TEST_F(SetupFileTest, UnreadableFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = Path("locked.set");
    WriteFile(path, "LoggerName=x\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(ReadSetupFile(path).error, SetupFileError::ReadFailed);
}

// Every prefix of a full file, from empty to whole, either loads or fails with BadValue and
// changes nothing. A line cut in the middle still loads up to the cut.
TEST_F(SetupFileTest, EveryTruncationLoadsOrFailsCleanly) {
    SetCustomSettings();
    const std::string full = Written();
    for (size_t n = 0; n <= full.size(); ++n) {
        SetCustomSettings();
        LoggerName = "before";
        const auto before = Snapshot();
        // The string_view prefix avoids copying the text for each of the many lengths.
        const SetupFileResult r = ApplySetupFileText(std::string_view(full).substr(0, n));
        if (!r.ok()) {
            // Only a value cut before its first digit can fail.
            EXPECT_EQ(r.error, SetupFileError::BadValue) << n;
            EXPECT_TRUE(Snapshot() == before) << n;
        }
    }
    // The whole file cut within a line on disk.
    const std::string path = Path("cut.set");
    // find + 10 keeps "EngUnits=u" and drops the "3", so channel 3's units read as "u" and
    // everything after the cut keeps its default.
    WriteFile(path, full.substr(0, full.find("EngUnits=u3") + 10));
    SetCustomSettings();
    ASSERT_TRUE(ReadSetupFile(path).ok());
    EXPECT_EQ(EngUnits[3], "u");
    EXPECT_EQ(EngUnits[4], "%");  // after the cut: the default
}

// A fixed seed makes the 3000 mutated files the same on every run. Each round makes 1 to 20 edits:
// it replaces a byte with one from an alphabet of keys, headers and separators, deletes 1 to 8
// bytes, or inserts any byte. The result must either load or fail without touching the settings.
// The huge line after the loop is exactly kMaxSetupFileBytes with no '=', so it is within the
// limit and skipped.
TEST_F(SetupFileTest, HostileBytesNeverCrash) {
    std::mt19937 rng(12345);
    SetCustomSettings();
    const std::string base = Written();
    const std::string alphabet = "[]=\r\n ,.-+0123456789ChannelEnableAnalogDigitalAlarm\xFF";
    for (int round = 0; round < 3000; ++round) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(rng() % 20);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + rng() % 8); break;
            default: text.insert(at, 1, static_cast<char>(rng() % 256)); break;
            }
        }
        SetCustomSettings();
        const auto before = Snapshot();
        const SetupFileResult r = ApplySetupFileText(text);
        if (!r.ok()) {
            EXPECT_TRUE(Snapshot() == before);
        }
    }
    // One huge line, and NUL bytes.
    EXPECT_TRUE(ApplySetupFileText(std::string(kMaxSetupFileBytes, 'x')).ok());
    // The explicit length 16 keeps the NUL inside the string, and the loaded value keeps it too.
    EXPECT_TRUE(ApplySetupFileText(std::string("LoggerName=a\0b\r\n", 16)).ok());
    EXPECT_EQ(LoggerName, std::string("a\0b", 3));
}

// ---- Other builds' parts ----

TEST_F(SetupFileTest, APartWithoutOwnKeys) {
    // As the general build: the file ends with the second alarm block, and
    // an oxygen build's file loads with its [DO] lines skipped.
    SetCustomSettings();
    // An empty build part writes the file of a build without keys of its own: it ends with the
    // second alarm block and has no [DO].
    std::string general;
    ASSERT_TRUE(SetupFileText(kHeader, SetupFileBuildPart{}, general).ok());
    EXPECT_TRUE(general.ends_with("[Alarm]\r\nChannel=1\r\nEnable=0\r\nAlarmSec=59\r\nAlarmMin=0\r\nAlarmHour=7\r\n"));
    EXPECT_EQ(general.find("[DO]"), std::string::npos);
    // The oxygen build's file is this general text with its own part appended.
    EXPECT_TRUE(Written().starts_with(general));

    const std::string oxygenFile = Written();
    SetDefaultSettings();
    // With an empty part, the [DO] keys are unknown and skipped, so the oxygen values stay at the
    // defaults the load started from.
    ASSERT_TRUE(ApplySetupFileText(oxygenFile, SetupFileBuildPart{}).ok());
    EXPECT_EQ(LoggerName, "Teich Süd – Zulauf");
    EXPECT_EQ(AlarmHour[0], 23);
    EXPECT_EQ(PO2Channel, 0);
    EXPECT_EQ(AirPressureManual, 0.0);
    // And the other way: a general file leaves the oxygen defaults here.
    SetCustomSettings();
    // Loading without a part uses the build's own keys, so the oxygen variables the general file
    // lacks take their defaults, 1 and 6.
    ASSERT_TRUE(ApplySetupFileText(general).ok());
    EXPECT_EQ(LoggerName, "Teich Süd – Zulauf");
    EXPECT_EQ(ConductivityManualEntry, 1);
    EXPECT_EQ(AirPressureManualEntryUnits, 6);
}

// Variables bound by pointer into the test part: one byte, one double and one text, the three
// kinds a part's key can hold.
uint8_t gTestMode = 1;
double gTestNumber = 0.014;
std::string gTestText;

TEST_F(SetupFileTest, APartOfKeysWithoutAHeader) {
    // As the flow build: bytes, numbers and texts after the alarm blocks,
    // no header of their own, read in any section.
    const SetupFileBuildPart part{"", {{"FlowMode", &gTestMode}, {"ManningsN", &gTestNumber}, {"TablePath", &gTestText}}};
    gTestMode = 9;
    gTestNumber = 0.014;
    gTestText = "/data/tables/pipe 3.txt";
    std::string text;
    ASSERT_TRUE(SetupFileText(kHeader, part, text).ok());
    EXPECT_TRUE(text.ends_with("AlarmHour=0\r\nFlowMode=9\r\nManningsN=0.014\r\nTablePath=/data/tables/pipe 3.txt\r\n"));

    gTestMode = 0;
    gTestNumber = 0;
    gTestText.clear();
    ASSERT_TRUE(ApplySetupFileText(text, part).ok());
    EXPECT_EQ(gTestMode, 9);
    EXPECT_EQ(gTestNumber, 0.014);
    EXPECT_EQ(gTestText, "/data/tables/pipe 3.txt");

    ASSERT_TRUE(ApplySetupFileText("[Alarm]\r\nTablePath=  t.txt  \r\nManningsN=0,02\r\n", part).ok());
    EXPECT_EQ(gTestText, "t.txt");
    EXPECT_EQ(gTestNumber, 0.02);
    for (const char* bad : {"FlowMode=256\r\n", "FlowMode=word\r\n"}) {
        gTestMode = 4;
        EXPECT_EQ(ApplySetupFileText(bad, part).error, SetupFileError::BadValue) << bad;
        EXPECT_EQ(gTestMode, 4);
    }
    gTestText = "a\r\nb";
    EXPECT_EQ(SetupFileText(kHeader, part, text).error, SetupFileError::NotEncodable);
}

// ---- The editor's file commands ----

TEST_F(SetupFileTest, RecentFiles) {
    // AddToRecentFiles puts a path at the top of the four slots. An equal entry further down is
    // removed first; a new path pushes the fourth slot out. Comparison is case-sensitive. a, b, a
    // gives [a, b]; then c, d and e push b out, leaving [e, d, c, a].
    LastFile = {"", "", "", ""};
    for (const char* p : {"/a.set", "/b.set", "/a.set"}) AddToRecentFiles(p);
    EXPECT_EQ(LastFile, (std::array<std::string, 4>{"/a.set", "/b.set", "", ""}));
    for (const char* p : {"/c.set", "/d.set", "/e.set"}) AddToRecentFiles(p);
    EXPECT_EQ(LastFile, (std::array<std::string, 4>{"/e.set", "/d.set", "/c.set", "/a.set"}));
    // A path only in the fourth slot moves to the top the same way.
    AddToRecentFiles("/a.set");
    EXPECT_EQ(LastFile, (std::array<std::string, 4>{"/a.set", "/e.set", "/d.set", "/c.set"}));
    // Already on top: nothing moves; letters count.
    AddToRecentFiles("/a.set");
    AddToRecentFiles("/A.set");
    EXPECT_EQ(LastFile, (std::array<std::string, 4>{"/A.set", "/a.set", "/e.set", "/d.set"}));
}

// The name is the text after the last '/'. If there is no slash, or the last slash is the first or
// the last character, the whole path is returned.
TEST_F(SetupFileTest, FileNameOfPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/x.set", "x.set"},
        {"/x.set", "/x.set"},          // a file in the root keeps its whole path
        {"/data/", "/data/"},          // a folder
        {"x.set", "x.set"},
        {"", ""},
        {"/home/op/setups/pond 3.set", "pond 3.set"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(FileNameOfPath(path), name) << path;
}

// A chosen path that splits into folder and name updates the name, LastFilePath and the top recent
// file; a path that does not split changes none of them.
TEST_F(SetupFileTest, ChosenPathIsRemembered) {
    LastFile = {"/old/1.set", "", "", ""};
    LastFilePath = "";
    std::string name = "keep";
    NoteChosenSetupFile("/x.set", name);  // does not split: nothing changes
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(LastFilePath, "");
    NoteChosenSetupFile("/home/op/pond.set", name);
    EXPECT_EQ(name, "pond.set");
    EXPECT_EQ(LastFilePath, "/home/op");
    EXPECT_EQ(LastFile[0], "/home/op/pond.set");
    EXPECT_EQ(LastFile[1], "/old/1.set");
}

// Saving and opening differ in the title id, 140 or 139, and the saving flag. The initial path
// joins the remembered folder with the name, or with "*.set" when the name is empty. It falls back
// to AppFolder() when no folder is remembered.
TEST_F(SetupFileTest, DialogStart) {
    Language = 9;
    LastFilePath = "/home/op/";
    SetupFileDialog d = MakeSetupFileDialog(true, "pond.set");
    EXPECT_EQ(LastFilePath, "/home/op");  // one trailing "/" removed from the setting itself
    EXPECT_EQ(d.initialPath, "/home/op/pond.set");
    EXPECT_EQ(d.title, GetString(140));
    EXPECT_TRUE(d.saving);
    EXPECT_EQ(d.filter, GetString(155) + " (*.set)");
    EXPECT_EQ(d.defaultSuffix, "set");
    d = MakeSetupFileDialog(false, "");
    EXPECT_EQ(d.initialPath, "/home/op/*.set");
    EXPECT_EQ(d.title, GetString(139));
    EXPECT_FALSE(d.saving);
    LastFilePath.clear();
    EXPECT_EQ(MakeSetupFileDialog(false, "pond.set").initialPath, AppFolder() + "/*.set");
}

// Only slot 0 names an existing file here. A deleted file, an empty slot, a folder and the indexes
// -1 and 4 all return false and leave the name and LastFilePath alone. A good slot sets both, so
// the next dialog opens on that file.
TEST_F(SetupFileTest, RecentItem) {
    const std::string present = Path("present.set");
    WriteFile(present, "LoggerName=x\r\n");
    LastFile = {present, Path("deleted.set"), "", dir_.path().toStdString()};
    LastFilePath = "/elsewhere";
    std::string name = "before";
    for (int index : {1, 2, 3, -1, 4}) {
        EXPECT_FALSE(PrepareRecentSetupFile(index, name)) << index;
        EXPECT_EQ(name, "before");
        EXPECT_EQ(LastFilePath, "/elsewhere");
    }
    ASSERT_TRUE(PrepareRecentSetupFile(0, name));
    EXPECT_EQ(name, "present.set");
    EXPECT_EQ(LastFilePath, dir_.path().toStdString());
    EXPECT_EQ(MakeSetupFileDialog(false, name).initialPath, present);
}

// The oxygen build's part is the [DO] section with 21 keys, all with different names. The build's
// SetupFileBuildKeys hands this same part to the shared reader and writer.
TEST(SetupFileKeys, OxygenPartIsTheDoSection) {
    const SetupFileBuildPart part = oxygen::SetupFileBuildKeys();
    EXPECT_EQ(part.header, "[DO]");
    ASSERT_EQ(part.keys.size(), 21u);
    std::set<std::string> names;
    for (const SetupFileKey& k : part.keys) names.insert(k.name);
    EXPECT_EQ(names.size(), 21u);
    // The build's binding hands this part to the shared code.
    EXPECT_EQ(SetupFileBuildKeys().header, "[DO]");
    EXPECT_EQ(SetupFileBuildKeys().keys.size(), 21u);
}

} // namespace

}  // namespace setup_file_test

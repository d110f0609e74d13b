// The history list without its window: columns and cell texts by channel
// and build, the oxygen values, Pack, the table model and the CSV export
// (golden files in golden/).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <unistd.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "logger/DateText.h"
#include "logger/History.h"
#include "logger/Localize.h"
#include "logger/SalinityConductivity.h"
#include "logger/config.h"
#include "logger_app/logic/HistoryCsv.h"
#include "logger_app/logic/HistoryListModel.h"
#include "logger_app/logic/HistoryPlot.h"
#include "platform/LocaleInfo.h"

namespace history_list_test {

namespace {

// Resolved from the source file's own path, so the golden files are found wherever the test binary
// runs from.
const std::filesystem::path kGoldenDir = std::filesystem::path(__FILE__).parent_path() / "golden";

// Reads the whole file in binary mode, so CRLF line ends reach the comparisons unchanged; a file
// that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A logger with every channel off and no derived values, on a US locale in
// English; tests switch on what they need.
class HistoryListTest : public ::testing::Test {
protected:
    // Runs once per test, but some tests also call it by hand at the top of each case to put every
    // shared global back before that case's settings.
    void SetUp() override {
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
        // Language is a process-wide global, so the value before the test is kept here and put
        // back in TearDown.
        savedLanguage_ = Language;
        Language = 9;
        NumAnalogChannels = 8;
        NumDigitalChannels = 2;
        // The defaults go in first and the enables are cleared after them, so no channel the
        // defaults switch on survives into a test.
        SetDefaultSettings();
        AnalogEnable.fill(0);
        DigitalEnable.fill(0);
        EnableSalinityDisplay = EnableO2SaturationDisplay = EnableO2ConcentrationDisplay = 0;
        // All eight analog slots get units, two decimals and a 0..10000 to 0..100 scale, but stay
        // disabled; a test that calls Analog with on=true overrides a slot.
        for (int ch = 0; ch < 8; ++ch) Analog(ch, false, "ch" + std::to_string(ch + 1), 2, 0, 10000, 0, 100);
        // Empties the record buffer; Add appends at gHistoryCount.
        gHistoryCount = 0;
        CSVDateTimeSingleColumn.clear();
    }
    // Clears the locale injection and the buffer again so the next test starts from the same
    // state.
    void TearDown() override {
        platform::InjectLocale(std::nullopt);
        Language = savedLanguage_;
        gHistoryCount = 0;
        CSVDateTimeSingleColumn.clear();
    }

    // Sets one analog slot; a raw count is scaled linearly from rawLo..rawHi onto lo..hi, e.g.
    // 32768 on 0..65535 to 0..100 gives 50.0008, shown at 2 decimals as "50.00".
    static void Analog(int ch, bool on, const std::string& units, int decimals, int rawLo, int rawHi, double lo,
                       double hi) {
        const auto i = static_cast<size_t>(ch);
        AnalogEnable[i] = on ? 1 : 0;
        EngUnits[i] = units;
        DecPlaces[i] = static_cast<uint8_t>(decimals);
        RawScaleLower[i] = rawLo;
        RawScaleUpper[i] = rawHi;
        LowerLimit[i] = lo;
        UpperLimit[i] = hi;
    }
    // Enable and pulse unit are indexed by pulse number p, but units and decimals sit at 8 + p,
    // after the eight analog slots; a count times the unit gives the value, e.g. 1234 x 0.01 =
    // 12.34.
    static void Pulse(int p, bool on, const std::string& units, int decimals, double unit) {
        DigitalEnable[static_cast<size_t>(p)] = on ? 1 : 0;
        EngUnits[static_cast<size_t>(8 + p)] = units;
        DecPlaces[static_cast<size_t>(8 + p)] = static_cast<uint8_t>(decimals);
        PulseUnit[static_cast<size_t>(p)] = unit;
    }
    static void Add(const std::string& time, std::initializer_list<int32_t> values) {
        // Takes the next free slot and grows the count; a record is overwritten in place, not
        // allocated.
        DataPoint& r = gHistory[static_cast<size_t>(gHistoryCount++)];
        r.TimeText = time;
        // Every value not given stays -1, so a record with fewer values than channels still has
        // defined contents.
        r.Value.fill(-1);
        size_t i = 0;
        // Values go in record order: analog channels first, then pulse channels.
        for (int32_t v : values) r.Value[i++] = v;
    }
    // The data cells of one record for the columns the current settings give; the date/time text
    // is not among them.
    static std::vector<std::string> Texts(int record) {
        std::vector<std::string> texts;
        HistoryCellTexts(gHistory[static_cast<size_t>(record)], HistoryColumns(), texts);
        return texts;
    }
    // ch1 temperature 0..40 C, ch2 pO2 0..400 hPa, ch3 conductivity 0..50
    // mS/cm, ch4 air pressure 900..1100 hPa; ch5 shows the salinity, ch6 the
    // oxygen saturation.
    static void OxygenLogger() {
        NumAnalogChannels = 6;
        NumDigitalChannels = 0;
        Analog(0, true, "Temp C", 2, 0, 40000, 0, 40);
        Analog(1, true, "hPa", 2, 0, 40000, 0, 400);
        // Raw 0..50000 onto 0..50 mS/cm, so a raw 35000 reads as 35 mS/cm.
        Analog(2, true, "mS/cm", 3, 0, 100000 / 2, 0, 50);
        // Raw 0..20000 onto 900..1100 hPa: 11325 gives 900 + 11325 x 200 / 20000 = 1013.25 hPa.
        Analog(3, true, "hPa", 1, 0, 20000, 900, 1100);
        Analog(4, true, "Sal", 2, 0, 100, 0, 100);
        Analog(5, true, "%Sat", 1, 0, 100, 0, 100);
        WaterTempChannel = 0;
        WaterTempUnits = 0;
        PO2Channel = 1;
        PO2Units = 0;
        ConductivityChannel = 2;
        ConductivityUnits = 1;
        ConductivityManualEntry = 0;
        AirPressureChannel = 3;
        AirPressureUnits = 0;
        AirPressureManualEntry = 0;
        // Salinity and saturation are shown in the columns of channels 5 and 6 in place of those
        // channels' own scaled readings.
        EnableSalinityDisplay = 1;
        SalinityDisplayChannel = 4;
        EnableO2SaturationDisplay = 1;
        O2SaturationDisplayChannel = 5;
    }
    // Only the data column headers, in column order, without the date/time column.
    static std::vector<std::string> Headers() {
        std::vector<std::string> h;
        for (const auto& c : HistoryColumns()) h.push_back(c.header);
        return h;
    }

    int savedLanguage_ = 0;
};

TEST_F(HistoryListTest, ColumnsFollowTheEnabledChannels) {
    NumAnalogChannels = 4;
    NumDigitalChannels = 1;
    Analog(0, true, "%", 1, 0, 100, 0, 100);
    Analog(2, true, "Volts", 2, 0, 100, 0, 100);
    Analog(4, true, "beyond", 2, 0, 100, 0, 100); // not connected
    Pulse(0, true, "Pulses", 0, 1);
    Pulse(1, true, "m3", 2, 0.01); // not connected
    // Channel 5 and pulse 2 are enabled but lie beyond NumAnalogChannels and NumDigitalChannels,
    // so a column needs both its enable flag and a channel number under the count.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"%", "Volts", "Pulses"}));
    const auto cols = HistoryColumns();
    EXPECT_EQ(cols[0].channel, 0);
    EXPECT_EQ(cols[1].channel, 2);
    // Analog columns are 1200 twips wide and pulse columns 1440.
    EXPECT_EQ(cols[1].widthTwips, 1200);
    EXPECT_EQ(cols[2].kind, HistoryColumn::Kind::Pulse);
    EXPECT_EQ(cols[2].widthTwips, 1440);

    // Raising the count alone brings pulse 2 in; its enable flag was already set.
    NumDigitalChannels = 2;
    EXPECT_EQ(Headers(), (std::vector<std::string>{"%", "Volts", "Pulses", "m3"}));
    AnalogEnable.fill(0);
    DigitalEnable.fill(0);
    // With nothing enabled there are no data columns at all.
    EXPECT_TRUE(HistoryColumns().empty());
}

TEST_F(HistoryListTest, CellTextsScaleTheRawCounts) {
    NumAnalogChannels = 3;
    NumDigitalChannels = 2;
    Analog(0, true, "%", 2, 0, 65535, 0, 100);
    // Raw 12345 lies outside the zero-width raw range but still shows the lower limit, 7.0.
    Analog(1, true, "same raw", 1, 1000, 1000, 7, 9);  // equal raw points: the lower limit
    Analog(2, true, "same eng", 3, 0, 100, 5, 5.00005); // limits closer than 0.0001: the upper one
    // The fourth value, 1234 counts at 0.01 m3, reads "12.34"; the last shows the bare count at 0
    // decimals.
    Pulse(0, true, "m3", 2, 0.01);
    Pulse(1, true, "n", 0, 1);
    // Pulse channels sit after the analog channels in a history record.
    Add("1/2/24 03:04:05", {32768, 12345, 50, 1234, 7});
    Add("1/2/24 03:04:06", {65535, 0, 0, 0, 65535});
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"50.00", "7.0", "5.000", "12.34", "7"}));
    // 65535 of 0..65535 is exactly the upper limit, "100.00"; the big pulse count is shown
    // unscaled as "65535".
    EXPECT_EQ(Texts(1), (std::vector<std::string>{"100.00", "7.0", "5.000", "0.00", "65535"}));
}

TEST_F(HistoryListTest, OxygenValuesTakeTheirDisplayChannelsColumns) {
    OxygenLogger();
    // 20 C, pO2 200 hPa, 35 mS/cm, 1013.25 hPa.
    Add("1/2/24 03:04:05", {20000, 20000, 35000, 11325, 0, 0});
    // The expected values come from the same library functions, so the test checks which readings
    // and units reach them and the decimals used, not the formulas.
    const double sal = SalinityFromConductivity(35.0, 1);
    const double sat = OxygenSaturation(1013.25, 0, 200.0, 0, 20.0, 0);
    auto t = Texts(0);
    // Index 4 is channel 5's column, formatted with channel 5's 2 decimals; index 5 uses channel
    // 6's 1 decimal.
    EXPECT_EQ(t[4], FormatValue(sal, 2));
    EXPECT_EQ(t[5], FormatValue(sat, 1));
    EXPECT_EQ(t[0], "20.00");

    // The concentration in the saturation's place, with a manual conductivity.
    EnableO2SaturationDisplay = 0;
    EnableO2ConcentrationDisplay = 1;
    O2ConcentrationDisplayChannel = 5;
    ConductivityManualEntry = 1;
    // The manual value replaces the conductivity channel, so the raw 35000 in channel 3 no longer
    // counts.
    ConductivityManual = 53.087;
    ConductivityManualEntryUnits = 1;
    t = Texts(0);
    EXPECT_EQ(t[4], FormatValue(SalinityFromConductivity(53.087, 1), 2));
    // The concentration takes the conductivity where the saturation took the air pressure.
    EXPECT_EQ(t[5], FormatValue(OxygenConcentration(53.087, 1, 200.0, 0, 20.0, 0), 1));

    // The same readings with other units give other values.
    ConductivityManualEntryUnits = 0; // uS/cm
    t = Texts(0);
    EXPECT_EQ(t[4], FormatValue(SalinityFromConductivity(53.087, 0), 2));
    EXPECT_EQ(t[5], FormatValue(OxygenConcentration(53.087, 0, 200.0, 0, 20.0, 0), 1));
    WaterTempUnits = 1; // the same count read as degrees F
    EXPECT_EQ(Texts(0)[5], FormatValue(OxygenConcentration(53.087, 0, 200.0, 0, 20.0, 1), 1));
    WaterTempUnits = 0;
    ConductivityManualEntryUnits = 1;

    // A source channel that is not enabled: "---".
    AnalogEnable[1] = 0;
    t = Texts(0);
    EXPECT_EQ(t.size(), 5u);
    EXPECT_EQ(t[3], FormatValue(SalinityFromConductivity(53.087, 1), 2)); // manual: still valid
    EXPECT_EQ(t[4], "---");
    ConductivityManualEntry = 0;
    // Channel 3 goes too: the columns are now channels 1, 4, 5 and 6, putting the salinity at
    // index 2.
    AnalogEnable[2] = 0;
    EXPECT_EQ(Texts(0)[2], "---"); // salinity without its conductivity channel
}

TEST_F(HistoryListTest, PackDropsRecordsThatRepeatTheTextsBeforeThem) {
    NumAnalogChannels = 2;
    NumDigitalChannels = 1;
    Analog(0, true, "%", 1, 0, 1000, 0, 100); // 0.1 % per raw count at 1 decimal
    Analog(1, true, "V", 0, 0, 1000, 0, 10);  // 0.01 V per count, shown whole
    Pulse(0, true, "n", 0, 1);
    Add("t0", {100, 500, 1}); // listed: the first
    Add("t1", {100, 501, 1}); // 5.01 V shows as 5: a repeat
    Add("t2", {101, 501, 1}); // listed
    Add("t3", {101, 501, 1}); // a repeat
    Add("t4", {101, 501, 2}); // the pulse changed
    Add("t5", {100, 549, 2}); // listed
    Add("t6", {100, 451, 2}); // 4.51 V shows as 5: a repeat
    const auto cols = HistoryColumns();
    // Records are compared by the texts they show, not by raw counts: t1 and t6 differ in raw
    // volts but round to the same "5" as the record before them.
    EXPECT_EQ(PackedRecords(cols, gHistoryCount), (std::vector<int32_t>{0, 2, 4, 5}));

    HistoryListModel model;
    // Fill(true) lists the packed records and Fill(false) lists every record; TimeText takes a row
    // number, so row 1 is record t2.
    model.Fill(true);
    EXPECT_EQ(model.Rows(), 4);
    EXPECT_EQ(model.TimeText(1), "t2");
    // Packing again starts from the buffer: the same list.
    model.Fill(true);
    EXPECT_EQ(model.Rows(), 4);
    model.Fill(false);
    EXPECT_EQ(model.Rows(), 7);

    // With no data column nothing differs from the record before: no row.
    AnalogEnable.fill(0);
    DigitalEnable.fill(0);
    model.Fill(true);
    // Not even the first record is listed when there are no columns.
    EXPECT_EQ(model.Rows(), 0);
}

TEST_F(HistoryListTest, AColumnOfDashesNeverCountsAsAChange) {
    NumAnalogChannels = 3;
    NumDigitalChannels = 0;
    Analog(0, true, "Sal", 2, 0, 100, 0, 100);
    Analog(1, true, "V", 0, 0, 100, 0, 100);
    EnableSalinityDisplay = 1;
    SalinityDisplayChannel = 0;
    ConductivityManualEntry = 0;
    // Channel 3 is within NumAnalogChannels but disabled, so the salinity shown in channel 1's
    // column is "---" for every record.
    ConductivityChannel = 2; // not enabled: "---"
    Add("t0", {1, 5});
    Add("t1", {2, 5});
    Add("t2", {3, 6});
    EXPECT_EQ(Texts(1)[0], "---");
    // Records t0 and t1 differ only in the raw count behind the dashes, so t1 is dropped; t2 is
    // kept for its volts changing from 5 to 6.
    EXPECT_EQ(PackedRecords(HistoryColumns(), gHistoryCount), (std::vector<int32_t>{0, 2}));
}

TEST_F(HistoryListTest, PackComparesEveryShownColumnBeyondTenColumns) {
    // Twelve data columns (8 analog, 2 relay, 2 pulse), as a build with relay
    // columns could show: a change in the twelfth alone still counts.
    NumAnalogChannels = 8;
    NumDigitalChannels = 2;
    for (int ch = 0; ch < 8; ++ch) Analog(ch, true, "c", 0, 0, 100, 0, 100);
    Pulse(0, true, "p1", 0, 1);
    Pulse(1, true, "p2", 0, 1);
    // The columns are built by hand: the eight analog columns, two relay columns with a width of
    // 950, then the two pulse columns, giving twelve.
    std::vector<HistoryColumn> cols = HistoryAnalogColumns();
    cols.push_back({HistoryColumn::Kind::Relay, 0, "Relay 1", 950});
    cols.push_back({HistoryColumn::Kind::Relay, 1, "Relay 2", 950});
    for (const auto& c : HistoryPulseColumns()) cols.push_back(c);
    ASSERT_EQ(cols.size(), 12u);
    Add("t0", {1, 1, 1, 1, 1, 1, 1, 1, 5, 6});
    Add("t1", {1, 1, 1, 1, 1, 1, 1, 1, 5, 6});
    // Only the last value, the second pulse count, changes, and it feeds the twelfth column.
    Add("t2", {1, 1, 1, 1, 1, 1, 1, 1, 5, 7});
    EXPECT_EQ(PackedRecords(cols, gHistoryCount), (std::vector<int32_t>{0, 2}));
}

TEST_F(HistoryListTest, RowsWithEqualValuesShareTheirTexts) {
    NumAnalogChannels = 2;
    NumDigitalChannels = 0;
    Analog(0, true, "a", 1, 0, 100, 0, 10);
    Analog(1, true, "b", 0, 0, 100, 0, 100);
    Add("t0", {10, 20});
    Add("t1", {10, 20});
    Add("t2", {11, 20});
    Add("t3", {10, 20});
    HistoryListModel model;
    model.Fill(false);
    const std::vector<std::vector<std::string>> expected{{"1.0", "20"}, {"1.0", "20"}, {"1.1", "20"}, {"1.0", "20"}};
    // Rows are asked for in a mixed order and more than once, so each row's texts and time must
    // come from its own record, whatever row came before.
    for (int row : {0, 1, 2, 3, 2, 0, 3}) {
        EXPECT_EQ(model.CellTexts(row), expected[static_cast<size_t>(row)]) << row;
        EXPECT_EQ(model.TimeText(row), "t" + std::to_string(row));
    }
    // A refill after the buffer changed makes its texts afresh.
    gHistory[1].Value[0] = 55;
    model.Fill(false);
    // Row 0 keeps "1.0" although it had the same values as row 1 before the change.
    EXPECT_EQ(model.CellTexts(0)[0], "1.0");
    EXPECT_EQ(model.CellTexts(1)[0], "5.5");
}

// The numbers the list hands the chart are the numbers its cells show, read
// back from the texts: every channel kind, missing cells, halves of the last
// shown decimal (to even, on the exact binary value), negatives that show as
// zero, with and without Pack, asked for in any order beside the texts.
TEST_F(HistoryListTest, TheChartsNumbersAreTheNumbersTheCellsShow) {
    struct Case {
        const char* name;
        std::function<void()> settings;
        std::vector<std::vector<int32_t>> records;
    };
    // 3000 records of ten raw counts in 0..65535 from a fixed seed, so every run sees the same
    // numbers.
    std::vector<std::vector<int32_t>> noisy;
    std::mt19937 rng(5);
    for (int i = 0; i < 3000; ++i) {
        std::vector<int32_t> r;
        for (int k = 0; k < 10; ++k) r.push_back(static_cast<int32_t>(rng() % 65536));
        noisy.push_back(r);
    }
    const std::vector<Case> cases = {
        {"halves at 2 and 0 decimals, negatives near zero",
         [] {
             NumAnalogChannels = 3;
             Analog(0, true, "a", 2, 0, 8, 0, 1);     // raw n: n / 8, 0.125 -> "0.12", 0.375 -> "0.38"
             Analog(1, true, "b", 0, 0, 4, 0, 10);    // 2.5 -> "2", 7.5 -> "8"
             Analog(2, true, "c", 2, 0, 1000, -1, 1); // -0.004 -> "0.00", -0.006 -> "-0.01"
         },
         {{0, 0, 496}, {1, 1, 497}, {2, 2, 498}, {3, 3, 499}, {4, 4, 500}, {5, 1, 501}, {6, 3, 502}, {7, 0, 503},
          {8, 4, 504}}},
        {"pulse counts in units whose halves are not exact",
         [] {
             NumAnalogChannels = 1;
             NumDigitalChannels = 2;
             Analog(0, true, "a", 1, 0, 65535, -50, 100);
             Pulse(0, true, "m3", 2, 0.005); // 1 -> 0.005000...01 -> "0.01", 3 -> 0.01499... -> "0.01"
             Pulse(1, true, "n", 0, 1);
         },
         {{0, 1, 0}, {65535, 3, 7}, {32767, 5, 65535}, {12345, 7, 2}, {1, 0, 1}}},
        {"every decimal from 0 to 6 on noisy readings",
         [] {
             NumAnalogChannels = 8;
             NumDigitalChannels = 2;
             for (int ch = 0; ch < 8; ++ch)
                 Analog(ch, true, "ch" + std::to_string(ch), ch % 7, 0, 65535, ch == 3 ? -1 : -50, ch == 3 ? 1 : 100);
             Pulse(0, true, "p", 3, 0.001);
             Pulse(1, true, "q", 6, 0.0000015);
         },
         noisy},
        {"derived values, and \"---\" where a source channel is off",
         [] {
             OxygenLogger();
             AnalogEnable[1] = 0; // no pO2: no saturation
         },
         {{20000, 0, 35000, 11325, 0, 0}, {12345, 0, 1234, 20000, 0, 0}, {40000, 0, 0, 0, 0, 0},
          {20000, 0, 35000, 11325, 0, 0}}},
    };
    // A cell text that is not wholly a decimal number, such as "---", gives NaN; from_chars
    // ignores the locale, and "-0.00" parses as negative zero.
    auto shown = [](const std::string& text) {
        double v = std::nan("");
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, v);
        return ec == std::errc() && ptr == end ? v : std::nan("");
    };
    for (const Case& c : cases) {
        for (bool pack : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pack ? ", packed" : ""));
            // The fixture's SetUp ran once for the whole test, so each case and pack setting
            // resets the globals here before its own settings.
            SetUp();
            c.settings();
            for (size_t i = 0; i < c.records.size(); ++i) {
                // Add with no values leaves every value at -1; the loop below then writes as many
                // values as the case gives.
                Add("1/2/24 03:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50), {});
                for (size_t k = 0; k < c.records[i].size(); ++k)
                    gHistory[i].Value[k] = c.records[i][k];
            }
            HistoryListModel model;
            model.Fill(pack);
            ASSERT_GT(model.Rows(), 0);
            // The data column count, without the date/time column, is what CellNumbers and the
            // chart series are checked against.
            const size_t columns = model.DataColumns().size();
            // What the cells show, row by row, made first.
            std::vector<std::vector<double>> expected;
            for (int row = 0; row < model.Rows(); ++row) {
                std::vector<double> numbers;
                for (const std::string& text : model.CellTexts(row)) numbers.push_back(shown(text));
                expected.push_back(numbers);
            }
            int missing = 0, numbers = 0;
            // NaN is counted as missing and must come back as NaN; any other value must match
            // exactly and in sign, so a cell showing "0.00" for -0.004 must give +0, not -0.
            auto same = [&](double got, double want, int row, size_t k) {
                if (std::isnan(want)) {
                    ++missing;
                    EXPECT_TRUE(std::isnan(got)) << "row " << row << " column " << k;
                } else {
                    ++numbers;
                    EXPECT_EQ(got, want) << "row " << row << " column " << k << " \"" << model.CellTexts(row)[k] << '"';
                    EXPECT_EQ(std::signbit(got), std::signbit(want)) << "row " << row << " column " << k;
                }
            };
            // Asked for back to front, each beside another row's texts.
            for (int row = model.Rows() - 1; row >= 0; --row) {
                const std::vector<double> got = model.CellNumbers(row);
                ASSERT_EQ(got.size(), columns);
                (void)model.CellTexts((row * 7) % model.Rows());
                for (size_t k = 0; k < columns; ++k) same(got[k], expected[static_cast<size_t>(row)][k], row, k);
            }
            // And as the chart takes them.
            const plot::PlotData data = plot::PlotDataOf(model);
            ASSERT_EQ(data.series.size(), columns);
            for (const plot::Series& s : data.series) {
                for (int row = 0; row < model.Rows(); ++row) {
                    const double want =
                        expected[static_cast<size_t>(row)][static_cast<size_t>(s.listColumn)];
                    const float got = s.values[static_cast<size_t>(row)];
                    if (std::isnan(want)) {
                        EXPECT_TRUE(std::isnan(got)) << "row " << row;
                    } else {
                        // The chart value must equal the shown number rounded to float.
                        EXPECT_EQ(got, static_cast<float>(want)) << "row " << row;
                    }
                }
            }
            // Each case must compare at least one real number, and a case whose name has "---" at
            // least one missing cell.
            EXPECT_GT(numbers, 0);
            if (std::string(c.name).find("---") != std::string::npos) {
                EXPECT_GT(missing, 0);
            }
        }
    }
}

TEST_F(HistoryListTest, TheModelMakesItsTextsOnDemand) {
    NumAnalogChannels = 1;
    NumDigitalChannels = 1;
    Analog(0, true, "%", 2, 0, 100, 0, 100);
    Pulse(0, true, "n", 0, 1);
    // Fills the whole buffer: value 0 cycles through 0..99 and the pulse count equals the record
    // number.
    for (int i = 0; i < kHistoryCapacity; ++i) {
        DataPoint& r = gHistory[static_cast<size_t>(i)];
        r.TimeText = "1/1/24 00:00:00";
        r.Value[0] = i % 100;
        r.Value[1] = i;
    }
    gHistoryCount = kHistoryCapacity;
    HistoryListModel model;
    model.Fill(false);
    EXPECT_EQ(model.rowCount(), kHistoryCapacity);
    // Model columns are the date/time column plus one per data column: 1 + 1 + 1 = 3.
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(), "Date / Time");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString().toStdString(), "%");
    // Record 199999 has value 199999 % 100 = 99, shown at 2 decimals as "99.00", and pulse count
    // 199999.
    EXPECT_EQ(model.data(model.index(199999, 1)).toString().toStdString(), "99.00");
    EXPECT_EQ(model.data(model.index(199999, 2)).toString().toStdString(), "199999");
    EXPECT_EQ(model.data(model.index(5, 0)).toString().toStdString(), "1/1/24 00:00:00");
    EXPECT_EQ(model.data(model.index(5, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    // A row one past the end gives an invalid QVariant, not a text.
    EXPECT_FALSE(model.data(model.index(kHistoryCapacity, 1)).isValid());
    model.Fill(true); // every record differs in its pulse count
    EXPECT_EQ(model.rowCount(), kHistoryCapacity);
    // After Clear even the date/time column is gone.
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

// ---- Export ----

struct GoldenCase {
    const char* file;
    int language;
    platform::LocaleFacts locale;
    bool singleColumn;
    const char* loggerName;
    bool records;
};

// Adds a temporary folder, removed after each test, for the exported files.
class HistoryExportTest : public HistoryListTest {
protected:
    // The logger of the example: two analog channels and one pulse channel.
    void Pond() {
        NumAnalogChannels = 2;
        NumDigitalChannels = 1;
        // Raw 0..10000 onto 0..100 %: 4520 reads 45.20.
        Analog(0, true, "%", 2, 0, 10000, 0, 100);
        // Raw 0..10000 onto 0..20 V: 6255 x 20 / 10000 = 12.51, and 6250 gives 12.50.
        Analog(1, true, "Volts", 2, 0, 10000, 0, 20);
        Pulse(0, true, "Pulses", 0, 1);
    }

    CsvResult Export(const QString& path, const std::string& loggerName, bool singleColumn,
                     const ExportStamp& stamp) {
        HistoryListModel model;
        // Exports use the unpacked list, so every record in the buffer becomes a line.
        model.Fill(false);
        CsvOptions options;
        options.loggerName = loggerName;
        options.stamp = stamp;
        options.singleColumn = singleColumn;
        return WriteHistoryCsv(path, model, options);
    }

    QTemporaryDir dir_;
};

TEST_F(HistoryExportTest, GoldenFiles) {
    const GoldenCase cases[] = {
        {"two_columns.csv", 9, {9, "M/d/yyyy", false}, false, "Pond 3", true},
        {"one_column.csv", 9, {9, "M/d/yyyy", false}, true, "Pond 3", true},
        {"german.csv", 7, {7, "dd.MM.yyyy", true}, false, "Teich \xC3\xBC" "ber der M\xC3\xBChle", true},
        {"empty.csv", 9, {9, "M/d/yyyy", false}, false, "Pond 3", false},
        {"name_with_comma.csv", 9, {9, "M/d/yyyy", false}, false, "Pond 3, \"North\"", true},
    };
    // With the update variable set, each golden file is rewritten from the current output and not
    // compared.
    const bool update = std::getenv("TAVIMO_UPDATE_GOLDEN") != nullptr;
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from a reset logger, then takes its language and locale before the
        // channels are set.
        SetUp();
        Language = c.language;
        platform::InjectLocale(c.locale);
        Pond();
        if (c.language == 7) EngUnits[1] = "\xC2\xB0" "C"; // degree sign: one Windows-1252 byte
        // Units with a comma and quotes check the quoting in the header line.
        if (std::string(c.file) == "name_with_comma.csv") EngUnits[1] = "mg,\"L\"";
        if (c.records) {
            const bool german = c.language == 7;
            // The German record times put the day first, as its locale's short date does.
            Add(german ? "14.05.10 20:15:00" : "5/14/10 20:15:00", {4520, 6255, 3});
            Add(german ? "14.05.10 20:30:00" : "5/14/10 20:30:00", {4525, 6250, 3});
        }
        const QString path = dir_.filePath(QString::fromLatin1(c.file));
        // A fixed stamp keeps line one of the file the same on every run.
        const ExportStamp stamp = MakeExportStamp(2010, 5, 14, 20, 29, 18);
        ASSERT_EQ(Export(path, c.loggerName, c.singleColumn, stamp), CsvResult::Ok);
        const std::string written = ReadFile(path.toStdString());
        const auto golden = kGoldenDir / c.file;
        if (update) {
            std::ofstream(golden, std::ios::binary) << written;
            continue;
        }
        EXPECT_EQ(written, ReadFile(golden));
    }
}

TEST_F(HistoryExportTest, TheExampleFile) {
    // The four lines of a two-column export, byte for byte.
    Pond();
    Add("5/14/10 20:15:00", {4520, 6255, 3});
    Add("5/14/10 20:30:00", {4525, 6250, 3});
    const QString path = dir_.filePath("example.csv");
    ASSERT_EQ(Export(path, "Pond 3", false, MakeExportStamp(2010, 5, 14, 20, 29, 18)), CsvResult::Ok);
    // Line one holds the logger name, the stamp date with its whole year and the 12-hour time; the
    // rest split each time text into date and time fields, join fields with ", " and end lines in
    // CRLF.
    EXPECT_EQ(ReadFile(path.toStdString()),
              "Pond 3,5/14/2010,8:29:18 PM\r\n"
              "Date, Time, %, Volts, Pulses\r\n"
              "5/14/10, 20:15:00, 45.20, 12.51, 3\r\n"
              "5/14/10, 20:30:00, 45.25, 12.50, 3\r\n");
}

TEST_F(HistoryExportTest, ExportStampFollowsTheLocale) {
    struct Case {
        platform::LocaleFacts locale;
        int h, m, s;
        const char* date;
        const char* time;
    };
    // With the last locale fact false the time is 12-hour with AM/PM, midnight showing as 12 AM
    // and noon as 12 PM; with it true the hour is 24-hour with two digits.
    const Case cases[] = {
        {{9, "M/d/yyyy", false}, 0, 5, 9, "5/14/2010", "12:05:09 AM"},
        {{9, "M/d/yyyy", false}, 12, 0, 0, "5/14/2010", "12:00:00 PM"},
        {{9, "M/d/yyyy", false}, 23, 59, 59, "5/14/2010", "11:59:59 PM"},
        {{7, "dd.MM.yyyy", true}, 8, 5, 9, "14.05.2010", "08:05:09"},
        {{9, "yyyy-MM-dd", true}, 20, 29, 18, "2010-05-14", "20:29:18"},
    };
    for (const Case& c : cases) {
        platform::InjectLocale(c.locale);
        const ExportStamp s = MakeExportStamp(2010, 5, 14, c.h, c.m, c.s);
        EXPECT_EQ(s.date, c.date);
        EXPECT_EQ(s.time, c.time);
    }
}

// Line 1 carries today's date with its whole year in the desktop's English
// and German locales, whose own short dates have two digits; the record
// dates keep two.
TEST_F(HistoryExportTest, LineOneOfTheDesktopsLocalesHasTheWholeYear) {
    const struct {
        QLocale locale;
        const char* lineOne;
        const char* recordDate;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Pond 3,12/13/2026,8:29:18 PM\r\n", "12/13/26"},
        {QLocale(QLocale::German, QLocale::Germany), "Pond 3,13.12.2026,20:29:18\r\n", "13.12.26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lineOne);
        // The locale facts are taken from a real QLocale here instead of being written out.
        platform::InjectLocale(platform::LocaleFactsOf(c.locale));
        Pond();
        const QString path = dir_.filePath("today.csv");
        ASSERT_EQ(Export(path, "Pond 3", false, MakeExportStamp(2026, 12, 13, 20, 29, 18)), CsvResult::Ok);
        const std::string written = ReadFile(path.toStdString());
        // Only line one is compared, up to and including its first '\n'.
        EXPECT_EQ(written.substr(0, written.find('\n') + 1), c.lineOne);
        // Record dates keep the two-digit year of the locale's short date.
        EXPECT_EQ(LoggerDateText(2026, 12, 13), c.recordDate);
    }
}

TEST(HistoryCsvFieldTest, QuotingAndSplitting) {
    EXPECT_EQ(CsvField("Pond 3"), "Pond 3");
    // The second argument puts a blank in front of the field, inside the quotes when the field is
    // quoted.
    EXPECT_EQ(CsvField("Pond 3", true), " Pond 3");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("a,b", true), "\" a,b\"");
    // A field with a comma, quote, CR or LF is quoted, and each quote inside it is doubled.
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
    EXPECT_EQ(CsvField("cr\ronly"), "\"cr\ronly\"");
    EXPECT_EQ(CsvField(""), "");

    struct Split {
        const char* text;
        const char* date;
        const char* time;
    };
    const Split splits[] = {
        {"5/14/10 20:15:00", "5/14/10", "20:15:00"},
        {"14. 05. 10 20:15:00", "14. 05. 10", "20:15:00"}, // a date with blanks stays whole
        {"nodate", "nodate", ""},
        {"", "", ""},
    };
    for (const Split& s : splits) {
        std::string_view date, time;
        SplitAtLastBlank(s.text, date, time);
        EXPECT_EQ(date, s.date) << s.text;
        EXPECT_EQ(time, s.time) << s.text;
    }
}

TEST_F(HistoryExportTest, AFailedExportLeavesTheOldFileAndSaysSo) {
    Pond();
    Add("5/14/10 20:15:00", {4520, 6255, 3});
    const QString path = dir_.filePath("old.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    const ExportStamp stamp = MakeExportStamp(2010, 5, 14, 20, 29, 18);
    // A text without a Windows-1252 code: nothing is written.
    EXPECT_EQ(Export(path, "Pond \xE2\x9C\x93", false, stamp), CsvResult::NotEncodable);
    // The file is untouched, so the texts are checked for the encoding before anything replaces
    // the old file.
    EXPECT_EQ(ReadFile(path.toStdString()), "old contents");
    EngUnits[0] = "\xE2\x88\x9A"; // a square root sign in a header
    EXPECT_EQ(Export(path, "Pond 3", false, stamp), CsvResult::NotEncodable);
    EXPECT_EQ(ReadFile(path.toStdString()), "old contents");
    // A folder that does not exist.
    EXPECT_EQ(Export(dir_.filePath("missing/x.csv"), "Pond 3", false, stamp), CsvResult::OpenFailed);
    // A file that cannot be replaced: the folder is not writable.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("locked"));
    const QString locked = dir_.filePath("locked/x.csv");
    {
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    // Without write permission on the folder, the file inside cannot be replaced.
    ASSERT_TRUE(QFile::setPermissions(dir_.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Root ignores permission bits, so this check runs only for other users.
    if (::geteuid() != 0) {
        EXPECT_NE(Export(locked, "Pond 3", false, stamp), CsvResult::Ok);
        EXPECT_EQ(ReadFile(locked.toStdString()), "kept");
    }
    // Write permission comes back so the temporary folder can be removed at the end.
    QFile::setPermissions(dir_.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(HistoryExportTest, LargeExportsAreWrittenWhole) {
    // More than one write chunk, with a non-ASCII header in the middle of it.
    Pond();
    EngUnits[1] = "\xC2\xB0" "C";
    // Record i reads i / 100 %, (10000 - i) / 500 V and i pulses; the last, i = 4999, gives 49.99,
    // 10.002 shown as "10.00", and 4999.
    for (int i = 0; i < 5000; ++i) Add("5/14/10 20:15:00", {i, 10000 - i, i});
    const QString path = dir_.filePath("large.csv");
    ASSERT_EQ(Export(path, "Pond 3", true, MakeExportStamp(2010, 5, 14, 20, 29, 18)), CsvResult::Ok);
    const std::string text = ReadFile(path.toStdString());
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    // Each line must end in '\r' before getline's '\n', so every line, the last included, ends in
    // CRLF.
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r');
        ++count;
    }
    // 5000 records plus the stamp line and the header line.
    EXPECT_EQ(count, 5002);
    // The single-column header reads "Date Time", and the degree sign arrives as the one byte B0.
    EXPECT_NE(text.find("Date Time, %, \xB0" "C, Pulses\r\n"), std::string::npos);
    EXPECT_NE(text.find("5/14/10 20:15:00, 49.99, 10.00, 4999\r\n"), std::string::npos);
}

} // namespace

}  // namespace history_list_test

// The logger image file loader: images made with the emulator's memory
// (1, 3+1 and 8+2 channels, erased records, truncated and oversized files,
// paths that are no file), the channel dialog's check, and the whole load
// on the main window with its messages, setup editor, viewer and timer.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QAction>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "builds/oxygen/frmSetupOxygen.h"
#include "emulators/lib/LoggerMemory.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/SystemMsgBox.h"
#include "logger_app/ImageFileLoader.h"
#include "logger_app/logic/LoggerImageFile.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmImportSetup.h"
#include "logger_app/frmMain.h"
#include "logger_app/frmSetup.h"
#include "platform/LocaleInfo.h"
#include "tests/support/MainWindowDriver.h"
#include "tests/support/QtMessages.h"

namespace image_file_test {

namespace {

using namespace std::chrono_literals;

const emu::CivilTime kStart{2010, 12, 24, 7, 5, 0};

auto Settings() {
    return std::make_tuple(LoggerName, SampleInterval, NumAnalogChannels, NumDigitalChannels, AnalogEnable,
                           DigitalEnable, EngUnits, DecPlaces, RawScaleLower, RawScaleUpper, LowerLimit, UpperLimit,
                           DisplayTop, DisplayBottom, PulseUnit, AlarmHour, Deadband, PO2Channel, AirPressureManual);
}

// The settings that the fixture images hold: everything unlike the defaults.
void SetImageSettings(int analog, int pulse) {
    NumAnalogChannels = static_cast<uint8_t>(analog);
    NumDigitalChannels = static_cast<uint8_t>(pulse);
    SetDefaultSettings();
    // A logger holds no enabled channel beyond those it has.
    for (int i = analog; i < 8; ++i) AnalogEnable[static_cast<size_t>(i)] = 0;
    for (int i = pulse; i < 2; ++i) DigitalEnable[static_cast<size_t>(i)] = 0;
    LoggerName = "Teich Süd";
    SampleInterval = "15 minutes";
    EngUnits[0] = "°C";
    DecPlaces[0] = 1;
    RawScaleUpper[0] = 40000;
    LowerLimit[0] = -5;
    UpperLimit[0] = 45.5;
    DisplayTop[0] = 40;
    AlarmHour[1] = 13;
    Deadband = 77;
    // The oxygen block of the logger holds values too; a load does not take them.
    PO2Channel = 2;
    AirPressureManual = 1013.25;
}

// An image with the settings of SetImageSettings and n generated records.
emu::LoggerMemory MakeImage(int analog, int pulse, long n) {
    emu::LoggerMemory mem;
    SetImageSettings(analog, pulse);
    std::vector<uint8_t> image;
    EXPECT_TRUE(EncodeSettings(image));
    mem.Write(0, std::vector<uint8_t>{'T', 'L', '2', ' ', '2', '0', '0', ' '});
    mem.Write(8, std::span<const uint8_t>(image).subspan(0, 242));
    mem.Write(256, std::span<const uint8_t>(image).subspan(242, 48));
    mem.Write(768, std::span<const uint8_t>(image).subspan(290, 25));
    EXPECT_EQ(mem.WriteHistory(n, analog, pulse, kStart, 900), n);
    return mem;
}

std::vector<uint8_t> Bytes(const emu::LoggerMemory& mem) { return mem.Image(); }

// The record k of the image as the loader should decode it.
DataPoint Expected(const emu::LoggerMemory& mem, long k, int analog, int pulse) {
    DataPoint p;
    const std::vector<uint8_t> r = mem.Record(k, analog, pulse);
    EXPECT_TRUE(DecodeRecord(r, 0, analog + pulse, p));
    return p;
}

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false, '.'});
        gHistoryCount = 0;
        gBusy = false;
        gConnected = false;
    }
    void TearDown() override {
        platform::InjectLocale(std::nullopt);
        gHistoryCount = 0;
        gBusy = false;
    }
    std::string Save(const emu::LoggerMemory& mem, const char* name) {
        const std::string path = dir_.filePath(QString::fromLatin1(name)).toStdString();
        std::string error;
        EXPECT_TRUE(mem.Save(path, &error)) << error;
        return path;
    }
    QTemporaryDir dir_;
};

// ---- The channel counts ----

TEST_F(ImageFileTest, AdmittedChannelCounts) {
    // Walks all 27 pairs the dialog offers (0–8 analog, 0–2 pulse). The record sizes in this file
    // fit 4 bytes plus 2 per channel, and a total is admitted only when that size divides the 240
    // data bytes of a page: 1→6, 2→8, 3→10, 4→12, 6→16, 8→20 and 10→24 bytes. Totals of 5, 7 and 9
    // give 14, 18 and 22 bytes and are refused.
    int admitted = 0;
    for (int a = 0; a <= 8; ++a) {
        for (int p = 0; p <= 2; ++p) {
            const int n = a + p;
            const bool legal = n == 1 || n == 2 || n == 3 || n == 4 || n == 6 || n == 8 || n == 10;
            EXPECT_EQ(!imagefile::ChannelCountError(a, p).has_value(), legal) << a << "+" << p;
            if (legal) {
                ++admitted;
                EXPECT_EQ(imagefile::RecordsPerPage(a, p) * imagefile::RecordSize(a, p), 240);
            }
        }
    }
    // Pairs per admitted total: 2 for one channel, 3 each for 2, 3, 4, 6 and 8 channels, and only
    // 8+2 for ten, so 2 + 15 + 1 = 18.
    EXPECT_EQ(admitted, 18);
    EXPECT_EQ(imagefile::ChannelCountError(0, 0).value(),
              "Error: you cannot have zero for both analog and digital channels");
    EXPECT_EQ(imagefile::ChannelCountError(3, 2).value(),
              "Error: the selected values for number of analog channels and number of digital channels\r\n"
              "requires 14 bytes for each record which is not a legal record size");
    // 8+2 gives 24-byte records, and 240 / 24 = 10; 1+0 gives 6 bytes, and 240 / 6 = 40.
    EXPECT_EQ(imagefile::RecordsPerPage(8, 2), 10);
    EXPECT_EQ(imagefile::RecordsPerPage(1, 0), 40);
}

// ---- Reading the records ----

TEST_F(ImageFileTest, RecoversEveryRecordOfTheImage) {
    // The last case is 163520 / 40 = 4088 history pages at 30 records each; with the 8 settings
    // pages in front they fill all 4096 pages of the file.
    const struct {
        int analog, pulse;
        long records;
    } cases[] = {
        {1, 0, 1000},  // 40 records a page
        {3, 1, 1001},  // 20 a page, ends inside a page
        {8, 2, 500},   // 10 a page, ends on a page boundary
        {0, 1, 3},
        {2, 0, 163520 / 40 * 30},  // every history page full
    };
    // Each image is loaded back and checked at the first, second, middle and last record against
    // the emulator's own decoding.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.analog) + "+" + std::to_string(c.pulse));
        const emu::LoggerMemory mem = MakeImage(c.analog, c.pulse, c.records);
        // RecoverRecords fills the global gHistory and gHistoryCount as well as returning the
        // count, so both are checked.
        const imagefile::Recovered r = imagefile::RecoverRecords(Bytes(mem), c.analog, c.pulse);
        EXPECT_EQ(r.count, c.records);
        EXPECT_FALSE(r.bufferFull);
        ASSERT_EQ(gHistoryCount, c.records);
        for (long k : {0L, 1L, c.records / 2, c.records - 1}) {
            const DataPoint want = Expected(mem, k, c.analog, c.pulse);
            EXPECT_EQ(gHistory[static_cast<size_t>(k)].TimeText, want.TimeText) << k;
            for (int v = 0; v < c.analog + c.pulse; ++v)
                EXPECT_EQ(gHistory[static_cast<size_t>(k)].Value[static_cast<size_t>(v)], want.Value[static_cast<size_t>(v)]);
        }
        // The first record's time as the logger stored it.
        EXPECT_EQ(gHistory[0].TimeText, "12/24/10 07:05:00");
    }
}

TEST_F(ImageFileTest, RecordsInPageAndRecordOrder) {
    // 2 analog and 1 pulse channel: 10-byte records, 24 a page. Data that
    // ends at record 5 of page 9 gives 24 + 5 records.
    emu::LoggerMemory mem;
    // No settings pages are written here, only history, with records 60 seconds apart.
    mem.WriteHistory(29, 2, 1, kStart, 60);
    const std::vector<uint8_t> bytes = Bytes(mem);
    // Record 24 is the first of page 9, at file offset 9 x 264.
    EXPECT_EQ(bytes[9 * 264 + 4], mem.Record(24, 2, 1)[4]);
    // Record 5 starts at 5 × 10 = 50; it was never written and reads as FF, which is the erased
    // state of the memory.
    EXPECT_EQ(bytes[9 * 264 + 50], 0xFF);  // the end marker: record 5 of page 9
    EXPECT_EQ(imagefile::RecoverRecords(bytes, 2, 1).count, 29);
    // Records are one minute apart, so record 24 is 24 minutes after 07:05 and record 28 is 28
    // minutes after.
    EXPECT_EQ(gHistory[24].TimeText, "12/24/10 07:29:00");
    EXPECT_EQ(gHistory[28].TimeText, "12/24/10 07:33:00");
}

TEST_F(ImageFileTest, ErasedRecordEndsTheData) {
    // 100 records of 12 bytes at 20 a page fill pages 8 to 12.
    emu::LoggerMemory mem = MakeImage(3, 1, 100);
    // Record 30 (page 9, record 10) erased: what follows it is not read.
    mem.Write(9L * 256 + 10 * 12, std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF});
    // Page 8 holds records 0–19, so record 10 of page 9 is record 30. The write uses the memory's
    // 256-byte pages, not the file's 264-byte ones.
    EXPECT_EQ(imagefile::RecoverRecords(Bytes(mem), 3, 1).count, 30);
    // Three FF bytes are a timestamp like any other.
    mem = MakeImage(3, 1, 100);
    // The data ends only at a record whose four leading bytes are all FF; with the fourth byte 00,
    // all 100 records are read.
    mem.Write(9L * 256 + 10 * 12, std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x00});
    EXPECT_EQ(imagefile::RecoverRecords(Bytes(mem), 3, 1).count, 100);
    // Page 8 erased: nothing.
    mem = MakeImage(3, 1, 0);
    EXPECT_EQ(imagefile::RecoverRecords(Bytes(mem), 3, 1).count, 0);
    // The recovery before this one left 100 records, and an empty recovery sets the global back to
    // 0.
    EXPECT_EQ(gHistoryCount, 0);
}

TEST_F(ImageFileTest, OtherCountsReadTheSameBytesOtherwise) {
    // The file does not know its channel counts: read with 1 channel, an
    // image of 3+1 gives 6-byte records at other places.
    const emu::LoggerMemory mem = MakeImage(3, 1, 20);
    // The 3+1 image is read as one channel, so it is cut into 6-byte records at 40 a page instead
    // of its 12-byte ones; those bytes still parse as records.
    const imagefile::Recovered r = imagefile::RecoverRecords(Bytes(mem), 1, 0);
    EXPECT_GT(r.count, 0);
    // Not admitted: nothing at all.
    gHistoryCount = 7;
    // 3+2 means 14-byte records, which are refused. The global history is cleared too, although it
    // held 7.
    EXPECT_EQ(imagefile::RecoverRecords(Bytes(mem), 3, 2).count, 0);
    EXPECT_EQ(gHistoryCount, 0);
    EXPECT_EQ(imagefile::RecoverRecords(Bytes(mem), 26, 0).count, 0);  // 56-byte records: not a logger's
}

TEST_F(ImageFileTest, ShortAndLongFiles) {
    const emu::LoggerMemory mem = MakeImage(3, 1, 100);
    const std::string full = Save(mem, "full.bin");
    const std::vector<uint8_t> all = Bytes(mem);
    // readCut overwrites one file with the first size bytes of the full image and returns the read
    // result with the bytes that were read.
    auto readCut = [&](long size) {
        const std::string path = dir_.filePath(QStringLiteral("cut.bin")).toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(size));
        std::vector<uint8_t> bytes;
        const imagefile::ReadError e = imagefile::ReadImageFile(path, bytes);
        return std::make_pair(e, bytes);
    };
    // Cut in the settings pages: refused.
    for (long size : {0L, 311L, 2111L}) EXPECT_EQ(readCut(size).first, imagefile::ReadError::TooShort) << size;
    // Cut in the history: the whole records before the cut.
    const struct {
        long size;
        int records;
    } cuts[] = {
        {2112, 0},
        {2112 + 11, 0},             // inside record 0
        {2112 + 12, 1},
        {2112 + 264 + 12 * 3, 23},  // page 9, three records
        {2112 + 264 * 4 + 100, 88}, // page 12 cut after 8 whole records
    };
    // 2112 = 8 × 264, the settings pages. Records are 12 bytes: 23 = 20 from page 8 plus 3 from
    // page 9, and 88 = 4 full pages × 20 plus 100 / 12 = 8 whole records.
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.size);
        auto [error, bytes] = readCut(c.size);
        ASSERT_EQ(error, imagefile::ReadError::None);
        // The bytes returned are exactly the file's bytes, not padded out to the full image size.
        EXPECT_EQ(static_cast<long>(bytes.size()), c.size);
        EXPECT_EQ(imagefile::RecoverRecords(bytes, 3, 1).count, c.records);
    }
    // A longer file: the bytes after 4096 pages are not read.
    {
        // 5000 bytes are appended to the saved full image, so the file is longer than kFileSize,
        // which is 4096 pages of 264 bytes.
        std::ofstream(full, std::ios::binary | std::ios::app) << std::string(5000, '\x11');
        std::vector<uint8_t> bytes;
        ASSERT_EQ(imagefile::ReadImageFile(full, bytes), imagefile::ReadError::None);
        EXPECT_EQ(static_cast<long>(bytes.size()), imagefile::kFileSize);
        EXPECT_EQ(imagefile::RecoverRecords(bytes, 3, 1).count, 100);
    }
    // A full image whose every record is used: the data ends with the file.
    {
        emu::LoggerMemory packed;
        // 4088 history pages × 20 records, one second apart: every record slot is used, so no FF
        // record marks the end and recovery stops where the bytes end.
        packed.WriteHistory(4088L * 20, 3, 1, kStart, 1);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(imagefile::ReadImageFile(Save(packed, "packed.bin"), bytes), imagefile::ReadError::None);
        EXPECT_EQ(imagefile::RecoverRecords(bytes, 3, 1).count, 4088 * 20);
    }
}

TEST_F(ImageFileTest, PathsThatAreNoImageFile) {
    // A directory, a FIFO, a missing file, a character device and an empty path must all give
    // NotRegular. Opening the FIFO for reading would block, since nothing ever opens it for
    // writing.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.bin")));
    const std::string fifo = dir_.filePath(QStringLiteral("fifo.bin")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir_.filePath(QStringLiteral("folder.bin")).toStdString(), fifo,
                                    dir_.filePath(QStringLiteral("missing.bin")).toStdString(), std::string("/dev/zero"),
                                    std::string()}) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(imagefile::ReadImageFile(path, bytes), imagefile::ReadError::NotRegular) << path;
    }
}

TEST_F(ImageFileTest, SettingsImageFromBothBlocks) {
    // With zero records only the settings pages of the image matter.
    const emu::LoggerMemory mem = MakeImage(3, 1, 0);
    std::vector<uint8_t> expected;
    // The same settings are encoded again. Cut to kGeneralImageSize, the expected image leaves out
    // whatever the encoding holds past that length.
    SetImageSettings(3, 1);
    ASSERT_TRUE(EncodeSettings(expected));
    expected.resize(kGeneralImageSize);
    EXPECT_EQ(imagefile::SettingsImageOf(Bytes(mem)), expected);
}

// ---- The whole load on the main window ----

class ImageLoadTest : public ImageFileTest {
protected:
    void SetUp() override {
        ImageFileTest::SetUp();
        main_ = std::make_unique<frmMain>(frmMain::Build{"Tavimo DO Monitor", true, {2, 0, 0}});
        // The timer is started so the tests can see the load stop it while the editor and viewer
        // are open and start it again at the end.
        main_->Timer1->start(100);
        // The globals are set to 8+2 defaults with a known name, so every change a load makes can
        // be seen.
        NumAnalogChannels = 8;
        NumDigitalChannels = 2;
        SetDefaultSettings();
        LoggerName = "before";
    }
    void TearDown() override {
        // The window is destroyed before the base TearDown resets the shared globals.
        main_.reset();
        ImageFileTest::TearDown();
    }

    // The channel dialog answered with these counts and boxes, the file
    // dialog with path; the editor and viewer recorded.
    ImageFileLoaderHooks Hooks(int analog, int pulse, bool setup, bool history, std::string path) {
        ImageFileLoaderHooks h;
        // The combo index is the channel count itself: index 3 means three analog channels.
        h.channelDialog = [=](frmImportSetup& d) {
            d.cmbNumAnalogChannels->setCurrentIndex(analog);
            d.cmbNumDigitalChannels->setCurrentIndex(pulse);
            d.chkLaunchSetup->setChecked(setup);
            d.chkLaunchHistory->setChecked(history);
            d.cmdOK->click();
        };
        // An empty path acts as a cancelled file dialog.
        h.chooseFile = [path](QWidget*) { return QString::fromStdString(path); };
        // Records what the load had done by the time the editor opened. The name shows whether the
        // settings were already loaded, and the history count shows whether the records were.
        h.setupEditor = [this](QWidget* owner, bool canProgram) {
            EXPECT_EQ(owner, main_.get());
            editorOpened_ = true;
            editorCanProgram_ = canProgram;
            editorSawName_ = LoggerName;
            timerDuringEditor_ = main_->Timer1->isActive();
            historyAtEditor_ = gHistoryCount;
            gBusy = true;  // as the editor leaves it when it closes
        };
        h.historyViewer = [this](QWidget*) {
            viewerOpened_ = true;
            viewerCount_ = gHistoryCount;
            timerDuringViewer_ = main_->Timer1->isActive();
        };
        return h;
    }

    std::unique_ptr<frmMain> main_;
    // Each default is the opposite of what a run of its hook would record, so a hook that never
    // ran fails its checks.
    bool editorOpened_ = false;
    bool editorCanProgram_ = true;
    std::string editorSawName_;
    bool timerDuringEditor_ = true;
    int historyAtEditor_ = -1;
    bool viewerOpened_ = false;
    int viewerCount_ = -1;
    bool timerDuringViewer_ = true;
};

TEST_F(ImageLoadTest, LoadsSettingsAndRecords) {
    const std::string path = Save(MakeImage(3, 1, 250), "pond.bin");
    // fileSettings holds the file's settings with the two oxygen values at zero, which is what the
    // load is expected to leave.
    SetImageSettings(3, 1);
    PO2Channel = 0;  // the oxygen defaults: what the load leaves
    AirPressureManual = 0;
    const auto fileSettings = Settings();
    // Back to the 8+2 defaults, so the load has to change every setting to match.
    NumAnalogChannels = 8;
    NumDigitalChannels = 2;
    SetDefaultSettings();
    // Nine stale records, so historyAtEditor_ shows whether the file's records replaced them
    // before or after the editor ran.
    gHistoryCount = 9;

    // One OK answer is scripted for the records message, and Asked lists every box that was shown.
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    LoadLoggerImageFile(*main_, Hooks(3, 1, true, true, path));

    EXPECT_TRUE(Settings() == fileSettings);
    EXPECT_EQ(main_->lblLoggerName->text(), QStringLiteral("Teich Süd"));
    EXPECT_TRUE(editorOpened_);
    EXPECT_FALSE(editorCanProgram_);  // no logger connected
    EXPECT_EQ(editorSawName_, "Teich Süd");
    EXPECT_FALSE(timerDuringEditor_);
    EXPECT_EQ(historyAtEditor_, 9);   // the records come after the editor
    // The editor hook left the busy flag set, and the load clears it afterwards.
    EXPECT_FALSE(gBusy);
    EXPECT_TRUE(viewerOpened_);
    EXPECT_EQ(viewerCount_, 250);
    EXPECT_FALSE(timerDuringViewer_);
    EXPECT_TRUE(main_->Timer1->isActive());
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, "250 records recovered");
    EXPECT_EQ(script.Asked()[0].style, msgbox::kInformation);
    EXPECT_EQ(script.Asked()[0].title, SystemMsgBoxTitle());
    EXPECT_TRUE(script.Asked()[0].scripted);
}

TEST_F(ImageLoadTest, NoRecords) {
    const std::string path = Save(MakeImage(8, 2, 0), "empty.bin");
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    LoadLoggerImageFile(*main_, Hooks(8, 2, true, true, path));
    EXPECT_TRUE(editorOpened_);  // the settings are shown all the same
    EXPECT_EQ(LoggerName, "Teich Süd");
    EXPECT_EQ(NumAnalogChannels, 8);
    // With no records the viewer is not opened, even though its box is checked.
    EXPECT_FALSE(viewerOpened_);
    EXPECT_EQ(gHistoryCount, 0);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, "No records recovered!");
    EXPECT_EQ(script.Asked()[0].style, msgbox::kInformation);
    EXPECT_TRUE(main_->Timer1->isActive());
}

TEST_F(ImageLoadTest, BoxesLeftUnchecked) {
    const std::string path = Save(MakeImage(1, 0, 12), "one.bin");
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    // With both boxes unchecked, the settings and all 12 records are still loaded.
    LoadLoggerImageFile(*main_, Hooks(1, 0, false, false, path));
    EXPECT_FALSE(editorOpened_);
    EXPECT_FALSE(viewerOpened_);
    EXPECT_EQ(gHistoryCount, 12);
    EXPECT_EQ(NumAnalogChannels, 1);
    EXPECT_EQ(NumDigitalChannels, 0);
}

TEST_F(ImageLoadTest, WithALoggerConnectedTheEditorMayProgram) {
    const std::string path = Save(MakeImage(3, 1, 5), "c.bin");
    // With a logger connected the editor may program it. The flag is reset right after the load so
    // later code runs unconnected.
    gConnected = true;
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    LoadLoggerImageFile(*main_, Hooks(3, 1, true, false, path));
    gConnected = false;
    EXPECT_TRUE(editorCanProgram_);
    EXPECT_FALSE(gBusy);
}

TEST_F(ImageLoadTest, CancelChangesNothing) {
    const std::string path = Save(MakeImage(3, 1, 5), "c.bin");
    gHistoryCount = 4;
    const auto before = Settings();
    // No answer is scripted: any message box shown would appear in Asked, which must stay empty.
    MessageBoxScript script;

    ImageFileLoaderHooks h = Hooks(3, 1, true, true, path);
    h.channelDialog = [](frmImportSetup& d) { d.cmdCancel->click(); };
    LoadLoggerImageFile(*main_, h);

    h = Hooks(1, 0, true, true, "");  // the file dialog cancelled
    LoadLoggerImageFile(*main_, h);

    h = Hooks(1, 0, true, true, path);
    h.channelDialog = [](frmImportSetup& d) { d.reject(); };  // Esc
    LoadLoggerImageFile(*main_, h);

    EXPECT_TRUE(Settings() == before);
    EXPECT_EQ(gHistoryCount, 4);
    EXPECT_FALSE(editorOpened_);
    EXPECT_TRUE(script.Asked().empty());
}

TEST_F(ImageLoadTest, UnreadableFilesChangeNothing) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.bin")));
    const std::string fifo = dir_.filePath(QStringLiteral("fifo.bin")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string shortFile = dir_.filePath(QStringLiteral("short.bin")).toStdString();
    // 1000 zero bytes is shorter than the 2112 settings bytes, so the read refuses it as too
    // short.
    std::ofstream(shortFile, std::ios::binary) << std::string(1000, '\0');
    gHistoryCount = 4;
    const auto before = Settings();
    // Each path leads to the same exclamation message and leaves the settings, the history, the
    // editor and the timer as they were.
    for (const std::string& path : {dir_.filePath(QStringLiteral("folder.bin")).toStdString(), fifo, shortFile}) {
        SCOPED_TRACE(path);
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        LoadLoggerImageFile(*main_, Hooks(3, 1, true, true, path));
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].prompt, "Error Loading Image File");
        EXPECT_EQ(script.Asked()[0].style, msgbox::kExclamation);
        EXPECT_TRUE(Settings() == before);
        EXPECT_EQ(gHistoryCount, 4);
        EXPECT_FALSE(editorOpened_);
        EXPECT_TRUE(main_->Timer1->isActive());
    }
}

TEST_F(ImageLoadTest, NothingWhileACommandRuns) {
    const std::string path = Save(MakeImage(3, 1, 5), "c.bin");
    LoggerName = "before";
    // While a command runs, the load returns before the channel dialog is shown.
    gBusy = true;
    bool dialogShown = false;
    ImageFileLoaderHooks h = Hooks(3, 1, true, true, path);
    h.channelDialog = [&](frmImportSetup&) { dialogShown = true; };
    MessageBoxScript script;
    LoadLoggerImageFile(*main_, h);
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(gBusy);
    EXPECT_EQ(LoggerName, "before");
}

TEST_F(ImageLoadTest, ChannelDialogRefusesCountsThatFitNoPage) {
    // A new dialog always starts at 3+1 with both boxes checked; its combos offer 0–8 and 0–2.
    frmImportSetup d;
    // Preset every time.
    EXPECT_EQ(d.cmbNumAnalogChannels->currentIndex(), 3);
    EXPECT_EQ(d.cmbNumDigitalChannels->currentIndex(), 1);
    EXPECT_TRUE(d.chkLaunchSetup->isChecked());
    EXPECT_TRUE(d.chkLaunchHistory->isChecked());
    EXPECT_EQ(d.cmbNumAnalogChannels->count(), 9);
    EXPECT_EQ(d.cmbNumDigitalChannels->count(), 3);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Import Logger Data File"));

    MessageBoxScript script;
    // Two OK answers are scripted, one for each refusal below.
    script.Answer(msgbox::kOk).Answer(msgbox::kOk);
    // The dialog is shown so that isVisible tells whether OK closed it.
    d.show();
    d.cmbNumAnalogChannels->setCurrentIndex(0);
    d.cmbNumDigitalChannels->setCurrentIndex(0);
    // 0+0 is refused: the dialog stays open and its Tag stays empty.
    d.cmdOK->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Tag(), QString());
    d.cmbNumAnalogChannels->setCurrentIndex(3);
    // 3+2 needs 14-byte records and is refused with an exclamation box.
    d.cmbNumDigitalChannels->setCurrentIndex(2);
    d.cmdOK->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[0].prompt, "Error: you cannot have zero for both analog and digital channels");
    EXPECT_NE(script.Asked()[1].prompt.find("requires 14 bytes"), std::string::npos);
    EXPECT_EQ(script.Asked()[1].style, msgbox::kExclamation);
    // 3+1 is admitted: the dialog closes and its Tag becomes "OK".
    d.cmbNumDigitalChannels->setCurrentIndex(1);
    d.cmdOK->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Tag(), QStringLiteral("OK"));

    frmImportSetup again;
    again.show();
    again.cmdCancel->click();
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(again.Tag(), QStringLiteral("CANCEL"));
}

TEST_F(ImageLoadTest, TheRealDialogsAndViewer) {
    // The modal channel dialog and the viewer as the program shows them,
    // answered as they open; the main window's menu item runs the load.
    const std::string path = Save(MakeImage(8, 2, 37), "real.bin");
    // The menu handler runs this loader. Only the file choice is fixed; the channel dialog and
    // viewer are the real ones, answered by DialogAnswer as they open.
    main_->SetImageFileLoader([this, path](QWidget*) {
        ImageFileLoaderHooks h;
        h.chooseFile = [path](QWidget*) { return QString::fromStdString(path); };
        LoadLoggerImageFile(*main_, h);
    });
    // DialogAnswer runs its function on each frmImportSetup that opens and counts how many opened.
    testsupport::DialogAnswer<frmImportSetup> channels([](frmImportSetup& d) {
        d.cmbNumAnalogChannels->setCurrentIndex(8);
        d.cmbNumDigitalChannels->setCurrentIndex(2);
        d.cmdOK->click();
    });
    std::string listed;
    // The viewer's record count label is read before the viewer is closed.
    testsupport::DialogAnswer<frmHistory> viewer([&listed](frmHistory& v) {
        listed = v.lblNumRecords->text().toStdString();
        v.cmdOK->click();
    });
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    main_->mnuLoadLoggerImageFile_Click();
    EXPECT_EQ(channels.Count(), 1);
    EXPECT_EQ(viewer.Count(), 1);
    EXPECT_EQ(listed, "37");
    EXPECT_EQ(gHistoryCount, 37);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, "37 records recovered");
}

TEST_F(ImageLoadTest, FileDialog) {
    const std::string path = Save(MakeImage(1, 0, 1), "chosen.bin");
    testsupport::ExpectQtWarnings qtLayout;  // the file dialog's own layout on the offscreen platform
    QString title, filter;
    {
        // The accept slot is called by name through Qt's meta-object system, with the chosen file
        // already selected.
        testsupport::DialogAnswer<QFileDialog> answer([&](QFileDialog& d) {
            title = d.windowTitle();
            filter = d.nameFilters().join(QStringLiteral(";"));
            d.selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(&d, "accept");
        });
        EXPECT_EQ(ChooseLoggerImageFile(main_.get()).toStdString(), path);
    }
    EXPECT_EQ(title, QStringLiteral("Load Logger Image File (.bin)"));
    EXPECT_EQ(filter, QStringLiteral("Binary Files (*.bin)"));
    // A rejected file dialog yields an empty path.
    testsupport::DialogAnswer<QFileDialog> cancel([](QFileDialog& d) { d.reject(); });
    EXPECT_TRUE(ChooseLoggerImageFile(main_.get()).isEmpty());
}

TEST_F(ImageLoadTest, TheSetupEditorOnTheLoadedSettings) {
    const std::string path = Save(MakeImage(3, 1, 4), "s.bin");
    testsupport::ExpectQtWarnings qtLayout;  // the editor's layout on the offscreen platform
    // The editor runs once unconnected and once connected; programming and the download menu are
    // enabled only when connected.
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected);
        gConnected = connected;
        // The start values are the opposite of what is expected, so an editor that never opened
        // fails the checks.
        bool program = !connected, menu = !connected;
        std::string name;
        testsupport::DialogAnswer<frmSetup> editor([&](frmSetup& e) {
            program = e.cmdOK->isEnabled();
            menu = e.mnuDownload->isEnabled();
            name = LoggerName;
            e.cmdCancel_Click();
        });
        ImageFileLoaderHooks h = Hooks(3, 1, true, false, path);
        // The real oxygen setup editor takes the place of the recording hook.
        h.setupEditor = ImageSetupEditor(OxygenSetupEditorBuild({2, 0, 0}));
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        LoadLoggerImageFile(*main_, h);
        gConnected = false;
        EXPECT_EQ(editor.Count(), 1);
        EXPECT_EQ(program, connected);
        EXPECT_EQ(menu, connected);
        EXPECT_EQ(name, "Teich Süd");
        EXPECT_FALSE(gBusy);  // the main window's commands are available again
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].prompt, "4 records recovered");
    }
}

} // namespace

}  // namespace image_file_test

// The string table, the interval text and the start-up language choice.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/config.h"
#include "platform/Cp1252.h"
#include "platform/LocaleInfo.h"
#include "platform/SettingsStore.h"

namespace localize_test {

namespace {

// 9 and 7 select the English and German tables; 10 is a second English table that differs in one
// text.
constexpr int kEnglish = 9;
constexpr int kGerman = 7;
constexpr int kSecondEnglish = 10;
constexpr int kLanguages[] = {kEnglish, kGerman, kSecondEnglish};

// Puts back the module state that a test changes.
class Localize : public ::testing::Test {
protected:
    // Restores the globals saved when the fixture was built, and passes nullopt to InjectLocale to
    // undo the facts the locale tests inject.
    void TearDown() override {
        Language = savedLanguage_;
        SampleInterval = savedInterval_;
        gLCID = savedLCID_;
        gUse24Hour = saved24_;
        platform::InjectLocale(std::nullopt);
    }
    // Leaves Language set to the asked language; TearDown puts it back.
    std::string In(int language, long id) {
        Language = language;
        return GetString(id);
    }

private:
    // These initializers run when the fixture is constructed, before the test body changes
    // anything.
    int savedLanguage_ = Language;
    std::string savedInterval_ = SampleInterval;
    long savedLCID_ = gLCID;
    bool saved24_ = gUse24Hour;
};

// Splits on CRLF and keeps empty pieces: "a\r\n\r\nb" gives "a", "", "b", and text with no CRLF
// gives one element.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        size_t at = text.find("\r\n", from);
        lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return lines;
        from = at + 2;
    }
}

TEST_F(Localize, EveryIdHasATextInEveryTableAndOutsideIdsAreEmpty) {
    for (int language : kLanguages) {
        // Ids 0 to 192 all have text in every table, while anything else, including LONG_MIN and
        // LONG_MAX, gives an empty string.
        for (long id = 0; id <= 192; ++id) EXPECT_FALSE(In(language, id).empty()) << language << " id " << id;
        for (long id : {-1L, 193L, 194L, 1000L, LONG_MIN, LONG_MAX})
            EXPECT_EQ(In(language, id), "") << language << " id " << id;
    }
}

// The added texts follow Language as the numbered ones do: German for 7,
// English for the second English table and any other number.
TEST_F(Localize, AddedTextsFollowTheLanguage) {
    struct Case {
        // Each text is a lambda, so it is looked up again after Language changes.
        std::function<std::string()> text;
        std::string english, german;
    };
    const Case cases[] = {
        {[] { return GetString(stringtable::CalibrateText::EqualRawPoints); },
         "The high and low raw values must differ!", "Der hohe und der niedrige Rohwert müssen sich unterscheiden!"},
        {[] { return GetString(stringtable::ChartText::Title); }, "History Chart", "Diagramm der Speicherdaten"},
        {[] { return GetString(stringtable::DownloadText::Unverified); },
         "\n\nThe logger's record count could not be read to check the records that arrived.",
         "\n\nDie Zahl der Datensätze im Logger konnte nicht gelesen werden, um die empfangenen Datensätze zu prüfen."},
    };
    for (const Case& c : cases) {
        // 0 and 12 are not tables and fall back to English.
        for (int language : {kEnglish, kSecondEnglish, 0, 12}) {
            Language = language;
            EXPECT_EQ(c.text(), c.english) << language;
        }
        Language = kGerman;
        EXPECT_EQ(c.text(), c.german);
    }
}

TEST_F(Localize, AnyLanguageButGermanAndTheSecondTableIsEnglish) {
    // 0x407 is a full locale id, not 7, so GetString does not reduce it and falls back to English.
    for (int language : {0, 9, 12, -1, 0x407, 32767}) {
        for (long id = 0; id <= 192; ++id) EXPECT_EQ(In(language, id), In(kEnglish, id)) << language << " id " << id;
    }
}

TEST_F(Localize, SecondEnglishTableDiffersOnlyInId32) {
    for (long id = 0; id <= 192; ++id) {
        // Only id 32 differs, by the CRLF in "Sample\r\nContinuously".
        if (id == 32) continue;
        EXPECT_EQ(In(kSecondEnglish, id), In(kEnglish, id)) << id;
    }
    EXPECT_EQ(In(kEnglish, 32), "Sample Continuously");
    EXPECT_EQ(In(kSecondEnglish, 32), "Sample\r\nContinuously");
    EXPECT_EQ(In(kGerman, 32), "Kontinuierlich\r\nmessen");
}

TEST_F(Localize, SharedIdsShareOneText) {
    // The pairs differ per table: 162 and 180 share one text in English, while in German 162 stays
    // English and 180 is German, as checked below.
    const std::pair<long, long> english[] = {{29, 188}, {45, 48}, {46, 49}, {162, 180}};
    for (auto [a, b] : english) {
        EXPECT_EQ(In(kEnglish, a), In(kEnglish, b)) << a << " " << b;
        EXPECT_EQ(In(kSecondEnglish, a), In(kSecondEnglish, b)) << a << " " << b;
    }
    const std::pair<long, long> german[] = {{3, 42},  {28, 41}, {29, 188}, {30, 187}, {40, 149},
                                            {45, 48}, {46, 49}, {61, 189}, {62, 64}};
    for (auto [a, b] : german) EXPECT_EQ(In(kGerman, a), In(kGerman, b)) << a << " " << b;
    EXPECT_EQ(In(kGerman, 3), "OK");
}

TEST_F(Localize, GermanRetrievalErrorIsNotTheCancelText) {
    // Id 44 reports a failed download, id 47 a stop by the operator.
    EXPECT_NE(In(kGerman, 44), In(kGerman, 47));
    EXPECT_EQ(In(kGerman, 47), "Abfrage durch Anwender abgebrochen. ");
    // Both are followed by a count, " von ", the total and the record word.
    auto sentence = [&](int language, long first) {
        // Builds the download sentence the way the pieces are meant to be joined: first piece,
        // count, second piece, total, third piece.
        return In(language, first) + "1234" + In(language, first + 1) + "5000" + In(language, first + 2);
    };
    EXPECT_EQ(sentence(kGerman, 44), "Fehler bei der Abfrage. 1234 von 5000 Datens\xC3\xA4tzen erhalten.");
    EXPECT_EQ(sentence(kGerman, 47), "Abfrage durch Anwender abgebrochen. 1234 von 5000 Datens\xC3\xA4tzen erhalten.");
    EXPECT_EQ(sentence(kEnglish, 44), "Error During Retrieval.  Received 1234 records of 5000 records.");
    EXPECT_EQ(sentence(kEnglish, 47), "Retrieve Cancelled by User.  Received 1234 records of 5000 records.");
}

TEST_F(Localize, GermanKeepsTheEnglishWhereTheWordsAreAlike) {
    // Ids whose German entry is the English text itself.
    const long same[] = {3,   8,   31,  34,  43,  78,  123, 94,  96,  102, 104, 105,
                         106, 107, 108, 109, 110, 111, 112, 113, 120, 162, 67};
    for (long id : same) EXPECT_EQ(In(kGerman, id), In(kEnglish, id)) << id;
    EXPECT_EQ(In(kGerman, 162), "Error: programming not completed successfully.");
    EXPECT_EQ(In(kGerman, 180), "Fehler: Programmierung nicht erfolgreich beendet.");
}

TEST_F(Localize, GermanLettersAreIntactInUtf8AndWindows1252) {
    struct Case {
        long id;
        std::string utf8;
        std::string cp1252;
    } cases[] = {
        {101, "Fu\xC3\x9F", "Fu\xDF"},
        {117, "Kubikfu\xC3\x9F", "Kubikfu\xDF"},
        {97, "Temp.\xC2\xB0" "F", "Temp.\xB0" "F"},
        {98, "Temp.\xC2\xB0" "C", "Temp.\xB0" "C"},
        {39, "\xC3\x9C" "ber Tavimo Water", "\xDC" "ber Tavimo Water"},
        {50, "Upload vollst\xC3\xA4ndig: ", "Upload vollst\xE4ndig: "},
        {188, "Speicherdaten l\xC3\xB6schen", "Speicherdaten l\xF6schen"},
        {169, "Fehler beim \xC3\x96" "ffnen des Ports: Port m\xC3\xB6glicherweise von anderer Anwendung belegt.",
              "Fehler beim \xD6" "ffnen des Ports: Port m\xF6glicherweise von anderer Anwendung belegt."},
        {172, "Kommunikation mit Modem \xC3\xBC" "ber diesem Port mit der gew\xC3\xA4hlten Geschwindigkeit nicht m\xC3\xB6glich.",
              "Kommunikation mit Modem \xFC" "ber diesem Port mit der gew\xE4hlten Geschwindigkeit nicht m\xF6glich."},
        {186, "Wert muss eine Flie\xC3\x9F" "komma-Zahl zwischen -999999 und +999999 sein!",
              "Wert muss eine Flie\xDF" "komma-Zahl zwischen -999999 und +999999 sein!"},
    };
    // Each German text is checked as UTF-8 and after conversion to its single-byte Windows-1252
    // form.
    for (const Case& c : cases) {
        EXPECT_EQ(In(kGerman, c.id), c.utf8) << c.id;
        EXPECT_EQ(platform::Utf8ToCp1252(In(kGerman, c.id)), c.cp1252) << c.id;
    }
    // Every text of every table has a Windows-1252 form and comes back whole.
    for (int language : kLanguages) {
        for (long id = 0; id <= 192; ++id) {
            const std::string text = In(language, id);
            auto bytes = platform::Utf8ToCp1252(text);
            // ASSERT stops before the dereference below if a text has no Windows-1252 form.
            ASSERT_TRUE(bytes.has_value()) << language << " id " << id;
            EXPECT_EQ(platform::Cp1252ToUtf8(*bytes), text) << language << " id " << id;
        }
    }
}

TEST_F(Localize, LineBreaksAreCrLfAndBlanksAreKept) {
    for (int language : kLanguages) {
        for (long id = 0; id <= 192; ++id) {
            const std::string t = In(language, id);
            // Every \r must be followed by \n, and every \n preceded by \r, so no bare line breaks
            // occur.
            for (size_t i = 0; i < t.size(); ++i) {
                if (t[i] == '\r') {
                    EXPECT_TRUE(i + 1 < t.size() && t[i + 1] == '\n') << language << " id " << id;
                }
                if (t[i] == '\n') {
                    EXPECT_TRUE(i > 0 && t[i - 1] == '\r') << language << " id " << id;
                }
            }
        }
    }
    // Blank lines mark paragraph breaks, and the first sentence keeps its trailing blank ("record.
    // ").
    EXPECT_EQ(Lines(In(kEnglish, 159)),
              (std::vector<std::string>{
                  "This operation will remove each record from the displayed data that has identical",
                  "measurements compared with the previous record. ", "",
                  "Note that this will not change the history data in the logger.", "",
                  "Select YES to proceed."}));
    EXPECT_EQ(Lines(In(kGerman, 159)),
              (std::vector<std::string>{
                  "Dieser Schritt entfernt alle Datens\xC3\xA4tze, deren Messwerte mit denen des",
                  "vorausgegangenen Datensatzes identisch sind.", "",
                  "Speicherdaten im Logger bleiben unver\xC3\xA4ndert.", "", "Klicken Sie Ja um fortzufahren."}));
    EXPECT_EQ(Lines(In(kEnglish, 169)), (std::vector<std::string>{"Error opening port.  If this port exists, it ",
                                                                  "may be in use by another application."}));
    EXPECT_EQ(Lines(In(kEnglish, 161)).size(), 3u);
    EXPECT_EQ(Lines(In(kGerman, 161)).size(), 3u);
    EXPECT_EQ(Lines(In(kGerman, 163)).size(), 3u);
    EXPECT_EQ(Lines(In(kGerman, 165)).size(), 3u);

    // The texts that are joined with numbers keep their blanks.
    struct Edge {
        int language;
        long id;
        bool leading, trailing;
    } edges[] = {
        {kEnglish, 44, false, true}, {kEnglish, 45, true, true}, {kEnglish, 46, true, false},
        {kEnglish, 47, false, true}, {kEnglish, 50, false, true}, {kEnglish, 51, true, false},
        {kGerman, 44, false, true},  {kGerman, 45, true, true},  {kGerman, 46, true, false},
        {kGerman, 47, false, true},  {kGerman, 50, false, true}, {kGerman, 51, true, false},
    };
    for (const Edge& e : edges) {
        const std::string t = In(e.language, e.id);
        EXPECT_EQ(t.front() == ' ', e.leading) << e.language << " id " << e.id;
        EXPECT_EQ(t.back() == ' ', e.trailing) << e.language << " id " << e.id;
    }
    // The text ends with two blanks after the period and one before the count.
    EXPECT_EQ(In(kEnglish, 44), "Error During Retrieval.  Received ");
}

TEST_F(Localize, IntervalTextInTheCurrentLanguage) {
    struct Case {
        int language;
        const char* interval;
        const char* text;
    } cases[] = {
        {kEnglish, "1 hour", "1 hour"},
        {kGerman, "1 hour", "1 Stunde"},
        {kGerman, "2 days", "2 Tage"},
        {kGerman, "1 day", "1 Tag"},
        {kGerman, "1 minute", "1 Minute"},
        {kGerman, "15 minutes", "15 Minuten"},
        {kGerman, "15 seconds", "15 Sekunden"},
        {kGerman, "1 second", "1 Sekunde"},
        {kEnglish, "0 second", "0 seconds"},      // plural for every count but 1
        {kEnglish, "30 seconds", "30 seconds"},
        {kSecondEnglish, "2 hours", "2 hours"},
        {kEnglish, "40000 seconds", "40000 seconds"},
        {kEnglish, "65535 days", "65535 days"},
        {kEnglish, "  3 min", "3 minutes"},       // blanks before the number
        {kEnglish, "2.5 minutes", "2 minutes"},   // halves to even
        {kEnglish, "3.5 minutes", "4 minutes"},
        {kEnglish, "1.4 hours", "1 hour"},
        {kEnglish, "1e2 sec", "100 seconds"},
        {kEnglish, "+7 days", "7 days"},
        {kEnglish, "-1 day", "-1 days"},
        {kEnglish, "x sec", "0 seconds"},         // no number
        {kEnglish, "99999999999999999999 sec", "0 seconds"}, // too large
        {kEnglish, "1e999 sec", "0 seconds"},
        {kEnglish, "5 seconds per day", "5 seconds"}, // "sec" is looked for first
        {kEnglish, "5 days or hours", "5 hours"},     // then "min", "hour", "day"
        {kEnglish, "1 Day", "1 Day"},             // case-sensitive: no unit word
        {kGerman, "fast", "fast"},                // no unit word: unchanged
        {kGerman, "", ""},
    };
    for (const Case& c : cases) {
        Language = c.language;
        SampleInterval = c.interval;
        EXPECT_EQ(LocalIntervalText(), c.text) << c.language << " \"" << c.interval << "\"";
        // LocalIntervalText only reads SampleInterval and never rewrites it.
        EXPECT_EQ(SampleInterval, c.interval); // read only
    }
}

TEST_F(Localize, SystemLanguageAndClockComeFromTheLocale) {
    struct Case {
        int languageId;
        bool use24Hour;
        int language;
        long lcid;
    } cases[] = {
        {7, true, 7, 0x407},
        {9, false, 9, 0x409},
        {10, true, 10, 0x40A},
        {0x407, false, 7, 0x407}, // only the primary language counts
        {0x809, false, 9, 0x409},
    };
    for (const Case& c : cases) {
        platform::LocaleFacts facts;
        facts.languageId = c.languageId;
        facts.use24Hour = c.use24Hour;
        platform::InjectLocale(facts);
        // Starting from the opposite flag proves that GetSystemLanguage set the clock style.
        gUse24Hour = !c.use24Hour;
        EXPECT_EQ(GetSystemLanguage(), c.language) << c.languageId;
        EXPECT_EQ(gUse24Hour, c.use24Hour) << c.languageId;
        EXPECT_EQ(gLCID, c.lcid) << c.languageId;
    }
}

TEST(CommandLine, LanguageSwitch) {
    struct Case {
        const char* line;
        std::optional<int> language;
    } cases[] = {
        {"-l7", 7},
        {"-l 7", 7},
        {"-d -i -l10 ", 10},
        {"-d -l  9\t", 9},
        {"-l+7", 7},
        {"-l-3", -3},
        {"", std::nullopt},
        {"-d -i -w8", std::nullopt},
        {"-l", std::nullopt},          // nothing after it
        {"-lx", std::nullopt},
        {"-l7 -d", std::nullopt},      // the value runs to the end of the line
        {"-l7.0", std::nullopt},
        {"-L7", std::nullopt},         // case-sensitive
        {"-l99999", std::nullopt},     // beyond the 16-bit range
        {"-l 7 -l 9", std::nullopt},   // the first "-l" counts
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageSwitch(c.line), c.language) << '"' << c.line << '"';
    // CommandLineText joins the arguments with single blanks, and an empty list gives an empty
    // string.
    EXPECT_EQ(CommandLineText({}), "");
    EXPECT_EQ(CommandLineText({"-d", "-l", "7"}), "-d -l 7");
    EXPECT_EQ(LanguageSwitch(CommandLineText({"-d", "-l", "7"})), 7);
}

class ChooseLanguageTest : public Localize {
protected:
    // Each test gets its own temporary settings directory through TAVIMO_SETTINGS_DIR.
    QTemporaryDir dir_;
    // The previous value is captured at construction, before SetUp overrides it, so TearDown can
    // restore or unset it.
    std::optional<QByteArray> oldDir_ =
        qEnvironmentVariableIsSet("TAVIMO_SETTINGS_DIR") ? std::optional(qgetenv("TAVIMO_SETTINGS_DIR")) : std::nullopt;

    void SetUp() override { qputenv("TAVIMO_SETTINGS_DIR", dir_.path().toUtf8()); }
    void TearDown() override {
        if (oldDir_) qputenv("TAVIMO_SETTINGS_DIR", *oldDir_);
        else qunsetenv("TAVIMO_SETTINGS_DIR");
        // The base TearDown then restores the language, clock and locale state.
        Localize::TearDown();
    }
};

TEST_F(ChooseLanguageTest, SystemThenStoredValueThenSwitch) {
    struct Case {
        int system;
        std::optional<const char*> stored;
        const char* line;
        int language;
    } cases[] = {
        {9, std::nullopt, "", 9},
        {7, std::nullopt, "", 7},
        {9, "7", "", 7},
        {7, "9", "", 9},
        {7, " 10 ", "", 10},
        {9, "7", "-l10", 10},
        {9, std::nullopt, "-d -i -l 7", 7},
        {7, "10", "-d -i -w8", 10},    // no "-l": the stored value
        {7, "German", "", 7},          // not a number: the system language
        {9, "", "", 9},
        {9, "7", "-l", 7},             // an "-l" without a number is ignored
        {9, "7", "-lx", 7},
    };
    const std::string file = platform::SettingsFilePath(kLoggerSettingsApp);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " stored " + (c.stored ? *c.stored : "(none)"));
        // Removing the file first keeps one case's stored value from leaking into the next.
        QFile::remove(QString::fromStdString(file));
        if (c.stored) {
            ASSERT_TRUE(platform::SaveSettings(kLoggerSettingsApp, kLoggerSettingsSection, {{"Language", *c.stored}}));
        }
        platform::LocaleFacts facts;
        facts.languageId = c.system;
        facts.use24Hour = true;
        platform::InjectLocale(facts);
        gUse24Hour = false;
        // −99 and the false clock flag are values no case expects, so the checks show that
        // ChooseLanguage set them.
        Language = -99;

        EXPECT_EQ(ChooseLanguage(c.line), c.language);
        EXPECT_EQ(Language, c.language);
        EXPECT_TRUE(gUse24Hour); // the locale was asked in every case
        // The choice is never written back.
        EXPECT_EQ(platform::FindSetting(kLoggerSettingsApp, kLoggerSettingsSection, "Language"),
                  c.stored ? std::optional<std::string>(*c.stored) : std::nullopt);
    }
}

} // namespace

}  // namespace localize_test

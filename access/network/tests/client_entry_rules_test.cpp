// The rules of the address-book entry dialogs and of the book commands
// without windows: the name, channel and MAC checks with their messages, the
// hexadecimal key filter, the automatic advance, what the commands read from
// a box, the add command's duplicate test, deleting an entry with windows
// open after it, the client list's drop rules, book file names, and where
// the batch log window first goes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "access/network/ClientEntryRules.h"
#include "access/network/LoggerCommands.h"

namespace client_entry_rules_test {

using namespace multi;

namespace {

// Builds an entry through NewEntry and, when a window slot of 0 or more is given, records that
// slot and marks the window open. The default of -1 leaves NewEntry's own values, which the add
// test shows to be WindowIndex -1 and kEntryNoWindow. The delete test relies on this to tell
// entries with windows from those without.
ClientEntry Make(const std::string& name, uint8_t channel, std::array<uint8_t, 6> mac, int window = -1) {
    ClientEntry e = NewEntry(name, channel, mac);
    if (window >= 0) {
        e.WindowIndex = window;
        e.State = kEntryWindowOpen;
    }
    return e;
}

// Keeps only the titles, in order, so a case can compare which messages a check raised and in what
// sequence without restating their texts.
std::vector<std::string> Titles(const FieldCheck& c) {
    std::vector<std::string> t;
    for (const auto& m : c.messages) t.push_back(m.title);
    return t;
}

// The book holds two names that differ from "Alpha" only in case, plus one empty name, so a single
// typed name can raise several messages. The missing-name message always comes before any
// not-unique ones.
TEST(ClientEntryRules, NewNamesAreCheckedForPresenceStorabilityAndUniquenessIgnoringCase) {
    const std::vector<ClientEntry> book = {Make("ALPHA", 0x10, {}), Make("", 0x11, {}), Make("Weir \xC3\x84", 0x12, {}),
                                           Make("alpha", 0x13, {})};
    struct Case {
        std::string typed;
        bool withBook;
        bool accepted;
        std::vector<std::string> titles;
    };
    // Trace of the first case: "  Alpha " is compared without its surrounding blanks and without
    // case. It equals both "ALPHA" and "alpha", so two not-unique titles come back and the name is
    // refused. The "" case hits the book's empty name as well, and "   " counts as missing.
    const std::vector<Case> cases = {
        {"  Alpha ", true, false, {kNameNotUniqueTitle, kNameNotUniqueTitle}}, // one message per equal name
        {"Beta", true, true, {}},
        {"", true, false, {kMissingNameTitle, kNameNotUniqueTitle}}, // the book holds an empty name
        {"   ", false, false, {kMissingNameTitle}},
        {"weir \xC3\xA4", true, false, {kNameNotUniqueTitle}}, // non-ASCII letters fold too
        {"Pump \"3\"", false, false, {kBadNameTitle}},           // a quote would end the name in the file
        {"Pump\r\n3", false, false, {kBadNameTitle}},
        {"Pump \xE2\x98\x83", false, false, {kBadNameTitle}}, // no Windows-1252 code
        {"Caf\xC3\xA9 \xE2\x82\xAC", false, true, {}},        // e acute and the euro sign have one
    };
    // Cases marked without a book get an empty vector, so they test only presence and storability
    // and never uniqueness.
    for (const Case& c : cases) {
        const FieldCheck r = CheckNewClientName(c.typed, c.withBook ? book : std::vector<ClientEntry>{});
        EXPECT_EQ(r.accepted, c.accepted) << c.typed;
        EXPECT_EQ(Titles(r), c.titles) << c.typed;
        EXPECT_EQ(r.text, c.typed) << "the box keeps its text";
    }
    // A lone empty name against an empty book gives exactly one message, checked here with its
    // full text and style.
    const FieldCheck missing = CheckNewClientName("", {});
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_EQ(missing.messages[0].text, "You need to enter a name for this client radio.");
    EXPECT_EQ(missing.messages[0].style, 64);
    // The not-unique text ends in CR LF before its second sentence; the dialog test expects the
    // same string in its message box.
    EXPECT_EQ(CheckNewClientName("alpha", book).messages[0].text,
              "A Client Radio already is configured with the same name.\r\nYou need to enter a unique name.");
}

// This check takes no book at all, so empty and duplicate names pass. Only the storability rule
// can refuse a name.
TEST(ClientEntryRules, TheEditDialogTakesAnyNameTheBookCanHold) {
    EXPECT_TRUE(CheckEditedClientName("").accepted);
    EXPECT_TRUE(CheckEditedClientName("ALPHA").accepted);
    const FieldCheck quote = CheckEditedClientName("a\"b");
    EXPECT_FALSE(quote.accepted);
    EXPECT_EQ(Titles(quote), std::vector<std::string>{kBadNameTitle});
}

// The same typed text goes through both checks, which differ only in range. The channel takes 00
// to 37 hex: "38" is 0x38 = 56, above 0x37 = 55, so it is refused as a channel but accepted as a
// MAC byte. One digit is padded ("7" gives "07"), and blanks are trimmed with letters upper-cased
// (" 1f " gives "1F").
TEST(ClientEntryRules, ChannelAndMacBoxesTakeOneOrTwoHexDigitsInRange) {
    struct Case {
        std::string typed;
        bool channelOk;
        bool macOk;
        std::string rewritten; // when accepted
    };
    const std::vector<Case> cases = {
        {"37", true, true, "37"},  {"38", false, true, "38"}, {"7", true, true, "07"},   {"a", true, true, "0A"},
        {" 1f ", true, true, "1F"}, {"ff", false, true, "FF"}, {"00", true, true, "00"}, {"", false, false, ""},
        {"  ", false, false, ""},   {"100", false, false, ""}, {"1G", false, false, ""}, {"0x", false, false, ""},
        {"12345678", false, false, ""},
    };
    // For an accepted text, ch.text and mac.text carry the rewritten form; the case's rewritten
    // field is compared only then.
    for (const Case& c : cases) {
        const FieldCheck ch = CheckChannelText(c.typed);
        const FieldCheck mac = CheckMacText(c.typed);
        EXPECT_EQ(ch.accepted, c.channelOk) << c.typed;
        EXPECT_EQ(mac.accepted, c.macOk) << c.typed;
        if (c.channelOk) {
            EXPECT_EQ(ch.text, c.rewritten);
        }
        if (c.macOk) {
            EXPECT_EQ(mac.text, c.rewritten);
        }
        // A refused channel carries exactly one message with a fixed text, title and style. It
        // does not depend on why the text failed: empty, too long or not hex.
        if (!c.channelOk) {
            EXPECT_EQ(ch.text, c.typed) << "a refused box keeps what was typed";
            ASSERT_EQ(ch.messages.size(), 1u);
            EXPECT_EQ(ch.messages[0].text, "Channel number is not a valid hex number between 00 and 37");
            EXPECT_EQ(ch.messages[0].style, 48);
            EXPECT_EQ(ch.messages[0].title, "Bad Channel Number");
        }
        // Every MAC refusal, whatever the cause, raises a single message titled "Bad MAC Number".
        if (!c.macOk) {
            EXPECT_EQ(Titles(mac), std::vector<std::string>{"Bad MAC Number"});
        }
    }
}

// Each expected result pairs an action with the key to insert. Lower-case a to f are replaced by
// their upper-case forms, while upper-case letters and digits pass unchanged. Backspace and Ctrl+V
// pass, so editing and pasting still work. A blank is dropped without a message; any other key,
// including G and non-ASCII letters, is refused.
TEST(ClientEntryRules, TheKeyFilterUpperCasesDropsBlanksAndRefusesTheRest) {
    const std::map<char32_t, KeyFilter> cases = {
        {U'\b', {KeyFilter::Pass, U'\b'}}, {U'\x16', {KeyFilter::Pass, U'\x16'}}, // Backspace, Ctrl+V
        {U' ', {KeyFilter::Drop, U' '}},   {U'b', {KeyFilter::Replace, U'B'}},
        {U'f', {KeyFilter::Replace, U'F'}}, {U'B', {KeyFilter::Pass, U'B'}},
        {U'0', {KeyFilter::Pass, U'0'}},   {U'9', {KeyFilter::Pass, U'9'}},
        {U'g', {KeyFilter::Refuse, U'g'}}, {U'x', {KeyFilter::Refuse, U'x'}},
        {U'G', {KeyFilter::Refuse, U'G'}}, {U'-', {KeyFilter::Refuse, U'-'}},
        {U'\u00E4', {KeyFilter::Refuse, U'\u00E4'}},
    };
    // The key is streamed as a number because a char32_t does not print as readable text in a
    // failure message.
    for (const auto& [key, want] : cases) {
        const KeyFilter got = FilterHexKey(key);
        EXPECT_EQ(got.action, want.action) << static_cast<uint32_t>(key);
        EXPECT_EQ(got.key, want.key) << static_cast<uint32_t>(key);
    }
}

// Advance needs a visible dialog, the two box arguments naming the same box (not kNoBox), and at
// least two characters. "1" waits for a second digit, while "1FF" is still handed on so its check
// can refuse it. The targets chain the channel box to MAC box 0, each MAC box to the next, and
// MacBox(5) to the Finish button.
TEST(ClientEntryRules, AutomaticAdvanceRunsOnlyForTheFocusedBoxOfAVisibleDialog) {
    EXPECT_TRUE(AutoAdvanceWanted(true, kChannelBox, kChannelBox, "1F"));
    EXPECT_FALSE(AutoAdvanceWanted(false, kChannelBox, kChannelBox, "1F")) << "boxes filled before showing";
    EXPECT_FALSE(AutoAdvanceWanted(true, MacBox(0), kChannelBox, "1F")) << "another box has the focus";
    EXPECT_FALSE(AutoAdvanceWanted(true, kNoBox, kNoBox, "1F"));
    EXPECT_FALSE(AutoAdvanceWanted(true, MacBox(2), MacBox(2), "1"));
    EXPECT_TRUE(AutoAdvanceWanted(true, MacBox(2), MacBox(2), "1FF")) << "a pasted text is checked (and refused)";
    EXPECT_EQ(AutoAdvanceTarget(kChannelBox), MacBox(0));
    EXPECT_EQ(AutoAdvanceTarget(MacBox(4)), MacBox(5));
    EXPECT_EQ(AutoAdvanceTarget(MacBox(5)), kFinishButton);
}

// HexBoxByte trims the text and reads leading hex digits. "1G" yields 1 and "G1" yields 0, because
// reading stops at the first non-hex character. Three digits ("123") and an empty box both yield
// 0.
TEST(ClientEntryRules, CommandsReadTheValidDigitsOfABox) {
    const std::map<std::string, int> cases = {{"37", 0x37}, {" 7f ", 0x7F}, {"1G", 1}, {"G1", 0}, {"", 0},
                                              {"123", 0},   {"ab", 0xAB}};
    for (const auto& [text, value] : cases) EXPECT_EQ(HexBoxByte(text), value) << text;
}

// FindSameRadio returns the 1-based position of the first entry matching the channel and all six
// MAC bytes, or 0 when there is none. "Twin" duplicates North, but North comes first, so the
// answer is 1.
TEST(ClientEntryRules, AnAddIsRefusedForTheSameChannelAndAllSixMacBytes) {
    const std::vector<ClientEntry> book = {Make("North", 0x10, {0, 0x40, 0x9D, 0x2F, 0x31, 0xC7}),
                                           Make("Twin", 0x10, {0, 0x40, 0x9D, 0x2F, 0x31, 0xC7}),
                                           Make("South", 0x11, {0, 0x40, 0x9D, 0x2F, 0x31, 0xC8})};
    EXPECT_EQ(FindSameRadio(book, 0x10, {0, 0x40, 0x9D, 0x2F, 0x31, 0xC7}), 1) << "the first such entry";
    EXPECT_EQ(FindSameRadio(book, 0x11, {0, 0x40, 0x9D, 0x2F, 0x31, 0xC7}), 0);
    EXPECT_EQ(FindSameRadio(book, 0x11, {1, 0x40, 0x9D, 0x2F, 0x31, 0xC8}), 0) << "all six bytes count";
    EXPECT_EQ(SameRadioText("North"),
              "Error: the following client radio already has the same channel and MAC number:\r\n\r\n    North");
    // A fresh entry has no window, so FindSameRadio and RemoveEntry see it as closed.
    const ClientEntry e = NewEntry("New", 0x20, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(e.WindowIndex, -1);
    EXPECT_EQ(e.State, kEntryNoWindow);
}

// RemoveEntry takes a 1-based position. Removing B (position 2) moves C to 2 and D to 3. The
// callback is told each open window's slot and its entry's new position: slot 0 is now entry 2 and
// slot 5 is entry 3. A and B have no windows, so they are not reported. Positions 0 and 4, out of
// range after the removal, return false. The global book is cleared because it is shared with
// other tests.
TEST(ClientEntryRules, DeletingAnEntryRenumbersTheWindowsOfTheEntriesAfterIt) {
    gClients = {Make("A", 1, {}), Make("B", 2, {}), Make("C", 3, {}, 0), Make("D", 4, {}, 5)};
    std::map<int, int> told;
    ASSERT_TRUE(RemoveEntry(2, [&](int slot, int index) { told[slot] = index; }));
    ASSERT_EQ(ClientCount(), 3);
    EXPECT_EQ(ClientAt(2)->Name, "C");
    EXPECT_EQ(ClientAt(3)->WindowIndex, 5) << "windows keep their slots";
    EXPECT_EQ(told, (std::map<int, int>{{0, 2}, {5, 3}}));
    EXPECT_FALSE(RemoveEntry(4, {}));
    EXPECT_FALSE(RemoveEntry(0, {}));
    EXPECT_EQ(DeleteConfirmText("B"), "Are you sure you want to delete client:\r\n\r\n     \"B\"?");
    gClients.clear();
}

// ListIndexAt takes the item tops and returns the 1-based item whose top is the last at or above
// y. Points above the first item clamp to 1 and points below the last clamp to the last item. For
// example, y = 17 gives 1, 18 gives 2 and 40 gives 3.
TEST(ClientEntryRules, DropsFindTheirItemsAndTheSampledEntryFollowsTheSwap) {
    const std::vector<int> tops = {0, 18, 36};
    const std::map<int, int> at = {{-5, 1}, {0, 1}, {17, 1}, {18, 2}, {40, 3}, {500, 3}};
    for (const auto& [y, item] : at) EXPECT_EQ(ListIndexAt(tops, y), item) << y;
    EXPECT_EQ(ListIndexAt({}, 10), 1);

    const std::vector<std::string> texts = {"North", "South", "north", "South"};
    // DropSource matches exactly, case included, and returns the 1-based position of the first
    // match, or 0 when nothing matches.
    EXPECT_EQ(DropSource(texts, "South"), 2) << "the first with the text";
    EXPECT_EQ(DropSource(texts, "north"), 3) << "case counts";
    EXPECT_EQ(DropSource(texts, "East"), 0);

    // The first argument is the sampled item and the other two are the swapped items. A sampled
    // item that was swapped follows its swap partner; any other sampled item keeps its number.
    EXPECT_EQ(SampleClientAfterSwap(1, 1, 3), 3);
    EXPECT_EQ(SampleClientAfterSwap(3, 1, 3), 1);
    EXPECT_EQ(SampleClientAfterSwap(2, 1, 3), 2);
}

// The ".tvb" extension is added only when the last path part has no extension of its own. A
// trailing bare dot counts as none, so "North." becomes "North.tvb" rather than "North..tvb". A
// name that starts with a dot also gets the extension, backslash separators are understood, and an
// empty path stays empty.
TEST(ClientEntryRules, NewBookFilesGetTheBookExtension) {
    const std::map<std::string, std::string> cases = {
        {"/books/North", "/books/North.tvb"},
        {"/books/North.tvb", "/books/North.tvb"},
        {"/books/North.txt", "/books/North.txt"},
        {"/books/North.", "/books/North.tvb"},
        {"/books.d/North", "/books.d/North.tvb"}, // a dot in a folder is no extension
        {"/books/.hidden", "/books/.hidden.tvb"},
        {"C:\\Books\\South", "C:\\Books\\South.tvb"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(WithBookExtension(in), out) << in;
}

TEST(ClientEntryRules, TheBatchLogWindowGoesTowardsTheLowerRightCorner) {
    // Main window 13400 twips wide, log 4000 x 3000, left pane 2700 wide and 7000 high.
    LogPlacement sample = LogWindowPlacement(BatchRun::GetSample, 13400, 4000, 2700, 7000, 3000);
    // Here 13400 - 4000 - 2700 - 550 = 6150. Get Sample keeps a 550 margin on the left and 400 at
    // the top, while Sync Time uses 200 for both.
    EXPECT_EQ(sample.left, 13400 - 4000 - 2700 - 550);
    EXPECT_EQ(sample.top, 7000 - 3000 - 400);
    LogPlacement sync = LogWindowPlacement(BatchRun::SyncTime, 13400, 4000, 2700, 7000, 3000);
    EXPECT_EQ(sync.left, 13400 - 4000 - 2700 - 200);
    EXPECT_EQ(sync.top, 7000 - 3000 - 200);
    // Halves to the even neighbour; never off the area's edge.
    EXPECT_EQ(LogWindowPlacement(BatchRun::ClearHistory, 7000.5, 0, 0, 0, 0).left, 6800);
    EXPECT_EQ(LogWindowPlacement(BatchRun::ClearHistory, 7001.5, 0, 0, 0, 0).left, 6802);
    // Both results would be negative (3000 - 4000 - 2700 - margin, and 2000 - 3000 - margin), so
    // they are clamped to 0.
    const LogPlacement small = LogWindowPlacement(BatchRun::RestartSampling, 3000, 4000, 2700, 2000, 3000);
    EXPECT_EQ(small.left, 0);
    EXPECT_EQ(small.top, 0);
}

} // namespace

}  // namespace client_entry_rules_test

#pragma once
// The boxes every main window shows at start-up and close about where its
// settings are kept (logger/StartUpNotices.h), as the user reads them: one
// expectation for the tests of all the main windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logger/MessageBoxRules.h"
#include "logger/windows/CMessage.h"

namespace testsupport {

// The boxes of the given title among those asked.
inline std::vector<AskedMessage> BoxesTitled(const std::vector<AskedMessage>& asked, const std::string& title) {
    std::vector<AskedMessage> found;
    for (const AskedMessage& m : asked)
        if (m.title == title) found.push_back(m);
    return found;
}

// Exactly one box of the title, an OK box with the exclamation icon; its text.
inline std::string OneNotice(const std::vector<AskedMessage>& asked, const std::string& title) {
    const std::vector<AskedMessage> found = BoxesTitled(asked, title);
    EXPECT_EQ(found.size(), 1u) << title;
    if (found.empty()) return {};
    EXPECT_EQ(found[0].style, msgbox::kOkOnly | msgbox::kExclamation) << title;
    return found[0].prompt;
}

// A HOME that is the file homeFile, with the settings kept in folder.
inline void ExpectHomeNotUsedBox(const std::vector<AskedMessage>& asked, const std::string& homeFile,
                                 const std::string& folder) {
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].title, "Home Folder Not Used");
    EXPECT_EQ(OneNotice(asked, "Home Folder Not Used"),
              "Error: the home folder (HOME)\r\n\r\n" + homeFile +
                  "\r\n\r\nis not used: it is a file.\r\nThe settings are kept in " + folder + ".");
}

// A settings folder that cannot be made: blocker, a file, stands where a
// folder on its way should be.
inline void ExpectSettingsNotKeptBox(const std::vector<AskedMessage>& asked, const std::string& blocker) {
    EXPECT_EQ(OneNotice(asked, "Settings Not Kept"),
              "Error: the settings of this run will not be kept: this cannot be written.\r\n\r\n" +
                  blocker + "\r\n\r\nReason: Not a directory.");
}

// A settings file that was not settings (it held junk without a section),
// kept aside as file.bad.
inline void ExpectSettingsNotReadBox(const std::vector<AskedMessage>& asked, const std::string& file) {
    EXPECT_EQ(OneNotice(asked, "Settings Not Read"),
              "Error: the settings file\r\n\r\n" + file +
                  "\r\n\r\ncannot be read as settings: it is not in the form of a settings file.\r\nIt is kept as"
                  "\r\n\r\n" +
                  file + ".bad\r\n\r\nand the settings start from their defaults.");
}

// The settings file not saved at close: a folder stands in its place.
inline void ExpectSettingsNotSavedBox(const std::vector<AskedMessage>& asked, const std::string& file) {
    EXPECT_EQ(OneNotice(asked, "Settings Not Saved"),
              "Error: the settings file was not saved; the settings of this run are not kept.\r\n\r\n" + file +
                  "\r\n\r\nReason: Is a directory.");
}

} // namespace testsupport

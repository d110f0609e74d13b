#pragma once
// For the tests of the Setup command whose read of the settings after the
// editor fails: the editor is left without saving or programming, and the
// main window then says that the logger did not answer.
#include <gtest/gtest.h>

#include <cstddef>

#include "logger/windows/CMessage.h"

namespace testsupport {

// What Setup says when it cannot read the logger's settings, in English.
inline constexpr const char* kSettingsNotReadPrompt = "Error: unable to establish communication with logger.";
inline constexpr const char* kSettingsNotReadTitle = "Setup";

// Answers the two leave questions No (not saved, not programmed) and the
// failed read's message OK.
inline void AnswerLeavingUnprogrammed(MessageBoxScript& script) {
    script.Answer(msgbox::kNo).Answer(msgbox::kNo).Answer(msgbox::kOk);
}

// The last box asked is the failed read's message; and, unless count is 0,
// count boxes were asked in all.
inline ::testing::AssertionResult LastAskedIsSettingsNotRead(const MessageBoxScript& script, std::size_t count = 0) {
    const auto& asked = script.Asked();
    if (asked.empty()) return ::testing::AssertionFailure() << "no message box was asked";
    if (asked.back().prompt != kSettingsNotReadPrompt || asked.back().title != kSettingsNotReadTitle)
        return ::testing::AssertionFailure() << "the last box asked \"" << asked.back().prompt << "\" titled \""
                                             << asked.back().title << "\"";
    if (count != 0 && asked.size() != count)
        return ::testing::AssertionFailure() << asked.size() << " boxes were asked, not " << count;
    return ::testing::AssertionSuccess();
}

} // namespace testsupport

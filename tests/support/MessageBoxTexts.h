#pragma once
// The message boxes of a window check (TextRoom.h): the program's message
// box shown with given texts under the widest rows of buttons.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logger/Localize.h"
#include "logger/MessageBoxRules.h"
#include "logger/windows/FMessage.h"
#include "tests/support/TextRoom.h"

namespace testsupport {

// The widest the message box's label may grow by the box's own width rules
// (pixels): a line wider than that wraps by design.
inline int MessageLabelLimit(const FMessage& box) {
    using namespace msgbox::design;
    const int iconRight = kIconLeft + kIconWidth;
    const bool icon = !box.IconLabel()->isHidden();
    const int twips = icon ? kMaxWidth - 360 - iconRight : kMaxWidth - 240;
    return static_cast<int>(twips / box.TwipsPerPixel());
}

// Checks the message box with one text under each button style given.
inline void CheckMessage(TextRoomReport& report, const QString& name, const std::string& text,
                         const std::string& title, const std::vector<long>& styles) {
    for (long style : styles) {
        const msgbox::Description d = msgbox::Describe(style);
        FMessage box;
        std::vector<std::string> captions;
        for (const auto& b : d.buttons) captions.push_back(b.caption);
        box.ButtonText(captions);
        box.MessageIcon(d.icon);
        box.MessageTitle(title);
        box.Prepare(text);
        box.show();
        report.Check(&box, name + QStringLiteral(" style %1").arg(style), MessageLabelLimit(box));
        // The buttons of the row have one width.
        for (size_t i = 1; i < captions.size() && i < 4; ++i)
            EXPECT_EQ(box.Button(static_cast<int>(i))->width(), box.Button(0)->width())
                << name.toStdString() << " style " << style << ": " << captions[i];
        box.hide();
    }
}

// The longest texts of the string table in the language in use, each under
// the widest rows of buttons.
inline void CheckLongestMessages(TextRoomReport& report, const QString& prefix, int count) {
    std::vector<long> ids;
    for (long id = 0; id <= 192; ++id) ids.push_back(id);
    std::stable_sort(ids.begin(), ids.end(),
                     [](long a, long b) { return GetString(a).size() > GetString(b).size(); });
    ids.resize(static_cast<size_t>(count));
    for (long id : ids)
        CheckMessage(report, prefix + QStringLiteral("message %1").arg(id), GetString(id), GetString(id),
                     {msgbox::kYesNoCancel | msgbox::kQuestion,
                      msgbox::kAbortRetryIgnore | msgbox::kHelpButton | msgbox::kExclamation, msgbox::kOkOnly});
}

} // namespace testsupport

// The error trapping of a handler: with trapping on an error ends the body
// and the handler's clean-up runs; with -d the error reaches the caller.
#include <gtest/gtest.h>

#include <stdexcept>

#include "logger/Comm.h"
#include "logger/ErrorTrapping.h"

namespace error_trapping_test {

namespace {

class ErrorTrappingTest : public ::testing::Test {
protected:
    void TearDown() override { gErrorTrapping = true; }
};

} // namespace

TEST_F(ErrorTrappingTest, AnErrorEndsTheBodyAndRunsTheCleanUpOnlyWhileTrapping) {
    struct Case {
        const char* what;
        bool trapping;
        bool fails;
        bool cleanedUp;  // onError ran
        bool escapes;    // the error reached the caller
    } cases[] = {
        {"trapping, the body ends well", true, false, false, false},
        {"trapping, the body fails", true, true, true, false},
        {"-d, the body ends well", false, false, false, false},
        {"-d, the body fails", false, true, false, true},
    };
    for (const Case& c : cases) {
        gErrorTrapping = c.trapping;
        bool ranToEnd = false, cleanedUp = false, escaped = false;
        try {
            Trapped(
                [&] {
                    if (c.fails) throw std::runtime_error("run-time error");
                    ranToEnd = true;
                },
                [&] { cleanedUp = true; });
        } catch (const std::runtime_error&) {
            escaped = true;
        }
        EXPECT_EQ(ranToEnd, !c.fails) << c.what;
        EXPECT_EQ(cleanedUp, c.cleanedUp) << c.what;
        EXPECT_EQ(escaped, c.escapes) << c.what;
    }
}

TEST_F(ErrorTrappingTest, AHandlerWithNothingToRestoreEndsQuietly) {
    gErrorTrapping = true;
    bool after = false;
    EXPECT_NO_THROW(Trapped([] { throw std::runtime_error("run-time error"); }));
    Trapped([&] { after = true; });
    EXPECT_TRUE(after);
    gErrorTrapping = false;
    EXPECT_THROW(Trapped([] { throw std::runtime_error("run-time error"); }), std::runtime_error);
}

}  // namespace error_trapping_test

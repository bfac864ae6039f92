// Code run in a child: its result, its exception, or its crash, and the caller goes on.
#include "base/files/isolated_call.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <functional>

namespace sitora::files {
namespace {

TEST(IsolatedCall, GivesTheResultTheErrorOrTheCrashOfTheChild) {
    EXPECT_EQ(CallIsolated([] { return std::string(200000, 'x') + "end"; }).size(), 200003u);
    try {
        CallIsolated([]() -> std::string { throw std::runtime_error("refused: record 3"); });
        FAIL();
    } catch (const IsolatedCallError& error) {
        EXPECT_STREQ(error.what(), "refused: record 3");
        EXPECT_FALSE(error.ChildDied());
    }
    try {
        CallIsolated([]() -> std::string {
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
            return "unreachable";
        });
        FAIL();
    } catch (const IsolatedCallError& error) {
        // A sanitizer's own handler may turn the signal into an exit code.
        EXPECT_EQ(std::string(error.what()).rfind("the reader stopped on damaged data (", 0), 0u) << error.what();
        EXPECT_TRUE(error.ChildDied());
    }
}

// A child that runs too long or asks for too much is stopped and says which.
TEST(IsolatedCall, AChildPastItsTimeOrMemoryIsStoppedAndSaysWhich) {
    const auto passed = [](const std::function<std::string()>& work, const IsolationLimits& limits) {
        try {
            CallIsolated(work, limits);
        } catch (const IsolatedCallError& error) {
            return error.Passed();
        }
        return IsolatedCallError::Limit::kNone;
    };
    EXPECT_EQ(passed([] { for (;;) pause(); return std::string(); }, {1, 0}), IsolatedCallError::Limit::kTime);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(passed([] { return std::string(std::size_t{1} << 30, 'x'); }, {0, std::size_t{64} << 20}),
              IsolatedCallError::Limit::kMemory);
#endif
}

}  // namespace
}  // namespace sitora::files

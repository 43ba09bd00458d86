// The Wine tests' helpers (support/wine.h) that need no Wine: the bounded run, the quoting of
// a word for the shell, and the lists of builds.
#include <gtest/gtest.h>

#include "support/wine.h"

#include <string>
#include <vector>

namespace {

using testing_support::ListItems;
using testing_support::Outcome;
using testing_support::Quoted;
using testing_support::RunBounded;

TEST(WineSupport, QuotedWordsReachTheCommandAsTheyAre) {
    for (const std::string text :
         {"plain", "two words", "it's", "'", "''", "$HOME `id` \"q\" \\n", "a;b|c&d", "*"}) {
        SCOPED_TRACE(text);
        const Outcome run = RunBounded("printf '%s\\n' " + Quoted(text), 30);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.lines, std::vector<std::string>{text});
    }
}

TEST(WineSupport, BoundedRunsReportHowTheyEnded) {
    const Outcome console = RunBounded("printf 'one\\r\\ntwo\\r\\n\\r\\nthree'", 30);
    EXPECT_TRUE(console.ended);
    EXPECT_EQ(console.status, 0);
    EXPECT_EQ(console.lines, (std::vector<std::string>{"one", "two", "", "three"}));

    const Outcome failed = RunBounded("sh -c 'exit 3'", 30);
    EXPECT_TRUE(failed.ended);
    EXPECT_EQ(failed.status, 3);
    EXPECT_TRUE(failed.lines.empty());

    // Stopped at its bound, long before it would have ended.
    const Outcome stuck = RunBounded("sleep 600", 1);
    EXPECT_FALSE(stuck.ended);
}

TEST(WineSupport, ListsOfBuildsSplitAtBars) {
    const struct {
        std::string list;
        std::vector<std::string> items;
    } cases[] = {
        {"", {}},
        {"/b/win32", {"/b/win32"}},
        {"/b/win32|/b/win 64", {"/b/win32", "/b/win 64"}},
        {"a||c", {"a", "", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(ListItems(c.list), c.items);
    }
}

} // namespace

/*
 * Checks the log's in-memory history: how a kept line ends and how many lines come back for a
 * requested count. The history is shared state, so both tests clear it before they write.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/Log.h"

TEST(Log, KeepsRecentLinesWithLevel)
{
    Log::ClearHistory();
    Log::Warning(QStringLiteral("Sound group is invalid."));
    const QStringList lines = Log::LastLines(1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[WARNING] Sound group is invalid.")));
}

TEST(Log, LastLinesTakesAnyCount)
{
    Log::ClearHistory();
    Log::Info(QStringLiteral("one"));
    Log::Info(QStringLiteral("two"));
    // With two lines held, negative counts give 0 and 5 gives 2.
    const struct
    {
        int count;
        int expected;
    } cases[] = {{-1, 0}, {std::numeric_limits<int>::min(), 0}, {0, 0}, {1, 1},
                 {5, 2},  {std::numeric_limits<int>::max(), 2}};
    for (const auto& c : cases)
        EXPECT_EQ(Log::LastLines(c.count).size(), c.expected) << "count " << c.count;
    EXPECT_TRUE(Log::LastLines(1).value(0).endsWith(QStringLiteral("two"))) << "the newest line comes last";
}

#include <gtest/gtest.h>

#include "engine/Log.h"

TEST(Log, KeepsRecentLinesWithLevel)
{
    Log::ClearHistory();
    Log::Warning(QStringLiteral("Sound group is invalid."));
    const QStringList lines = Log::LastLines(1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[WARNING] Sound group is invalid.")));
}

#include <gtest/gtest.h>

#include "core/GameEntry.h"
#include "data/LocalizationUtil.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "framework/LocalizationComponent.h"

#include <limits>

namespace {

// Unit words are written [1]..[4] so a result shows which step was taken.
class FormatTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int i = 1; i <= 4; ++i)
            localization.AddRawString(QStringLiteral("Common.Number.Segment.%1").arg(i), QStringLiteral("[%1]").arg(i));
        localization.AddRawString(QStringLiteral("Data.Stock.Status.4"), QStringLiteral("上市"));
        localization.SetLanguage(fw::Language::ChineseSimplified);
        GameEntry::Localization = &localization;
    }
    void TearDown() override { GameEntry::Localization = nullptr; }

    fw::LocalizationComponent localization;
};

struct Example
{
    enum Kind { Money, Count, MarketCount } kind;
    int64_t value;
    const char* chinese;
    const char* other;
};

QString Format(const Example& e)
{
    switch (e.kind) {
    case Example::Money:
        return MoneyUtility::GetString(e.value);
    case Example::Count:
        return NumberUtility::GetString(e.value);
    case Example::MarketCount:
        return NumberUtility::Segmented(static_cast<double>(e.value), 10000.0, 4,
                                        NumberUtility::GeneralText(static_cast<double>(e.value)));
    }
    return {};
}

} // namespace

TEST_F(FormatTest, SegmentedFormsInBothSteps)
{
    const Example examples[] = {
        {Example::Money, 0, "0", "0"},
        {Example::Money, 5, "0.005", "0.005"},
        {Example::Money, 2'000'000, "2000", "2000"},
        {Example::Money, 12'345'678, "12345.678", "12345.678"},
        {Example::Money, 100'000'000, "100000", "100000"},
        {Example::Money, 100'000'001, "10[1]", "100[1]"},
        {Example::Money, 123'456'789, "12.346[1]", "123.457[1]"},
        {Example::Money, 150'000'000'000, "1.5[2]", "150[2]"},
        {Example::Money, -123'456'789, "-123456.789", "-123456.789"},
        {Example::Money, std::numeric_limits<int64_t>::min(), "-9223372036854780", "-9223372036854780"},
        {Example::Count, 100'000, "100000", "100000"},
        {Example::Count, 100'001, "10[1]", "100.001[1]"},
        {Example::Count, 2'500'000, "250[1]", "2.5[2]"},
        {Example::Count, std::numeric_limits<int64_t>::max(), "922.337[4]", "9223372.037[4]"},
        {Example::Count, -5'000'000, "-5000000", "-5000000"},
        {Example::MarketCount, 10'000, "10000", "10000"},
        {Example::MarketCount, 50'000, "5[1]", "50[1]"},
        {Example::MarketCount, 12'345, "1.234[1]", "12.345[1]"},
    };
    for (const Example& e : examples) {
        localization.SetLanguage(fw::Language::ChineseSimplified);
        EXPECT_EQ(Format(e), QString::fromUtf8(e.chinese)) << e.value;
        // Switching the language changes the step on the very next call: nothing is cached.
        localization.SetLanguage(fw::Language::English);
        EXPECT_EQ(Format(e), QString::fromUtf8(e.other)) << e.value;
    }
}

TEST_F(FormatTest, SignedTexts)
{
    EXPECT_EQ(NumberUtility::GetSignedPercentage(1234), QStringLiteral("+12.34%"));
    EXPECT_EQ(NumberUtility::GetSignedPercentage(0), QStringLiteral("+0%"));
    EXPECT_EQ(NumberUtility::GetSignedPercentage(-50), QStringLiteral("-0.5%"));
    EXPECT_EQ(NumberUtility::GetSignedPercentage(-250), QStringLiteral("-2.5%"));
    EXPECT_EQ(NumberUtility::GetSignedPercentage(57), QStringLiteral("+0.57%"));
    EXPECT_EQ(MoneyUtility::GetSignedString(-1500), QStringLiteral("-1.5"));
    EXPECT_EQ(MoneyUtility::GetSignedString(0), QStringLiteral("+0"));
}

TEST_F(FormatTest, MoneyInput)
{
    struct LongMoney
    {
        const char* text;
        std::optional<int64_t> raw;
    };
    const LongMoney longMoney[] = {
        {"1.2345", 1234},    {"0.0125", 12},        {"0.0015", 2},           {"123.456", 123456},    {" 100 ", 100000},
        {"-0.0005", 0},      {"-0.0015", -2},       {"1,000.5", 1000500},    {"1e3", 1000000},       {"", std::nullopt},
        {"-", std::nullopt}, {"abc", std::nullopt}, {"1e400", std::nullopt}, {"1e17", std::nullopt},
    };
    for (const LongMoney& c : longMoney)
        EXPECT_EQ(MoneyUtility::GetLongMoney(QString::fromUtf8(c.text)), c.raw) << c.text;

    EXPECT_TRUE(MoneyUtility::VerifyDecimal(QStringLiteral("1.234"), 3));
    EXPECT_FALSE(MoneyUtility::VerifyDecimal(QStringLiteral("1.2345"), 3));
    EXPECT_TRUE(MoneyUtility::VerifyDecimal(QStringLiteral("12"), 0));
    EXPECT_FALSE(MoneyUtility::VerifyDecimal(QStringLiteral("12.5"), 0));
    EXPECT_FALSE(MoneyUtility::VerifyDecimal(QStringLiteral("x"), 3));

    EXPECT_TRUE(MoneyUtility::VerifyRange(QStringLiteral("100000"), 0.001, 100000));
    EXPECT_TRUE(MoneyUtility::VerifyRange(QStringLiteral("0.001"), 0.001, 100000));
    EXPECT_FALSE(MoneyUtility::VerifyRange(QStringLiteral("100000.001"), 0.001, 100000));
    EXPECT_FALSE(MoneyUtility::VerifyRange(QStringLiteral("0"), 0.001, 100000));
    EXPECT_FALSE(MoneyUtility::VerifyRange(QStringLiteral("-"), 0.001, 100000));

    EXPECT_EQ(MoneyUtility::GetLong(QStringLiteral(" +42 ")), 42);
    EXPECT_EQ(MoneyUtility::GetLong(QStringLiteral("-7")), -7);
    EXPECT_EQ(MoneyUtility::GetLong(QStringLiteral("12.5")), std::nullopt);
    EXPECT_EQ(MoneyUtility::GetLong(QStringLiteral("1e3")), std::nullopt);
    EXPECT_EQ(MoneyUtility::GetLong(QStringLiteral("99999999999999999999")), std::nullopt);

    EXPECT_DOUBLE_EQ(MoneyUtility::RoundToPoint3(0.0005), 0.0);
    EXPECT_DOUBLE_EQ(MoneyUtility::RoundToPoint3(0.0015), 0.002);
    EXPECT_DOUBLE_EQ(MoneyUtility::RoundHalfToEven(2.5), 2.0);
    EXPECT_DOUBLE_EQ(MoneyUtility::RoundHalfToEven(3.5), 4.0);
    EXPECT_DOUBLE_EQ(MoneyUtility::RoundHalfToEven(-2.5), -2.0);
    EXPECT_DOUBLE_EQ(MoneyUtility::RoundHalfToEven(-3.5), -4.0);
    EXPECT_DOUBLE_EQ(MoneyUtility::RoundHalfToEven(-2.6), -3.0);
}

TEST_F(FormatTest, EnumerationTexts)
{
    EXPECT_EQ(LocalizationUtil::GetStockStatus(4), QStringLiteral("上市"));
    // A missing key shows the dictionary's visible marker; a negative code keeps its sign.
    EXPECT_EQ(LocalizationUtil::GetOrderStatus(-1), QStringLiteral("<NoKey>Common.Order.Status.-1"));
}

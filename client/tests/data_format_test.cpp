#include <gtest/gtest.h>

#include "core/GameEntry.h"
#include "data/LocalizationUtil.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "framework/LocalizationComponent.h"
#include "numeric_locale.h"

#include <limits>

namespace {

// Unit words are written [1]..[4] so a result shows which step was taken. Every suite runs in
// the process's own locale and under a decimal comma: no text may follow the C library's locale.
class FormatTest : public NumericLocaleTest
{
  protected:
    void SetUp() override
    {
        NumericLocaleTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so this one has to
        // stop by itself.
        if (IsSkipped())
            return;
        // The same four entries serve both languages: the expectations want [1]..[4] after a
        // switch to English too.
        for (int i = 1; i <= 4; ++i)
            localization.AddRawString(QStringLiteral("Common.Number.Segment.%1").arg(i), QStringLiteral("[%1]").arg(i));
        localization.AddRawString(QStringLiteral("Data.Stock.Status.4"), QStringLiteral("上市"));
        localization.SetLanguage(fw::Language::ChineseSimplified);
        GameEntry::Localization = &localization;
    }
    // The global points into this fixture, which is destroyed after each test; clearing it leaves
    // no dangling pointer behind.
    void TearDown() override { GameEntry::Localization = nullptr; }

    fw::LocalizationComponent localization;
};

// One value with its text under each language. Money values are thousandths, the two count kinds
// are whole units.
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
    // This kind calls Segmented directly with a limit of 10000, where the other two stay plain up
    // to 100000. The last argument is the text shown when the value is not over the limit.
    case Example::MarketCount:
        return NumberUtility::Segmented(static_cast<double>(e.value), 10000.0, 4,
                                        NumberUtility::GeneralText(static_cast<double>(e.value)));
    }
    return {};
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locale, FormatTest, ::testing::Values(NumericLocale::Process, NumericLocale::DecimalComma),
                         NumericLocaleName);

// Chinese divides by 10000 per unit word, English by 1000, and a value equal to the limit stays
// plain. Money 150'000'000'000 is 150000000, which is 1.5 after two steps of 10000 and 150 after
// two of 1000. The largest Count stops at [4] in English with 9223372.037 left over, as there is
// no fifth word. Negative values stay plain whatever their size, and the smallest int64 shows 15
// significant digits, the rest filled with a zero.
TEST_P(FormatTest, SegmentedFormsInBothSteps)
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
        // The previous round left English set, so Chinese has to be chosen again for each example.
        localization.SetLanguage(fw::Language::ChineseSimplified);
        EXPECT_EQ(Format(e), QString::fromUtf8(e.chinese)) << e.value;
        // Switching the language changes the step on the very next call: nothing is cached.
        localization.SetLanguage(fw::Language::English);
        EXPECT_EQ(Format(e), QString::fromUtf8(e.other)) << e.value;
    }
}

// Percentages come in hundredths of a percent, so 1234 is 12.34%. Zero takes the plus sign, and
// trailing zeros are dropped: -50 gives "-0.5%".
TEST_P(FormatTest, SignedTexts)
{
    EXPECT_EQ(NumberUtility::GetSignedPercentage(1234), QStringLiteral("+12.34%"));
    EXPECT_EQ(NumberUtility::GetSignedPercentage(0), QStringLiteral("+0%"));
    EXPECT_EQ(NumberUtility::GetSignedPercentage(-50), QStringLiteral("-0.5%"));
    EXPECT_EQ(NumberUtility::GetSignedPercentage(-250), QStringLiteral("-2.5%"));
    EXPECT_EQ(NumberUtility::GetSignedPercentage(57), QStringLiteral("+0.57%"));
    EXPECT_EQ(MoneyUtility::GetSignedString(-1500), QStringLiteral("-1.5"));
    EXPECT_EQ(MoneyUtility::GetSignedString(0), QStringLiteral("+0"));
}

TEST_P(FormatTest, MoneyInput)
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

    EXPECT_DOUBLE_EQ(NumberUtility::RoundToPoint3(0.0005), 0.0);
    EXPECT_DOUBLE_EQ(NumberUtility::RoundToPoint3(0.0015), 0.002);
    EXPECT_DOUBLE_EQ(NumberUtility::RoundHalfToEven(2.5), 2.0);
    EXPECT_DOUBLE_EQ(NumberUtility::RoundHalfToEven(3.5), 4.0);
    EXPECT_DOUBLE_EQ(NumberUtility::RoundHalfToEven(-2.5), -2.0);
    EXPECT_DOUBLE_EQ(NumberUtility::RoundHalfToEven(-3.5), -4.0);
    EXPECT_DOUBLE_EQ(NumberUtility::RoundHalfToEven(-2.6), -3.0);
}

// What counts is the decimals the value needs, not the digits written: "12.000" passes at 0,
// "1.2345e2" is 123.45 and needs 2, "1.5e-3" is 0.0015 and needs 4. A limit of -1 still accepts a
// whole number.
TEST_P(FormatTest, DecimalPlacesOfTypedAmounts)
{
    const struct
    {
        const char* text;
        int decimals;
        bool accepted;
    } cases[] = {
        {"1.234", 3, true},
        {"1.2345", 3, false},
        {"123456.789", 3, true},
        {"500000.001", 3, true},
        {"99999999.999", 3, true},
        {"1234567890.123", 3, true},
        {"123456.789", 2, false},
        {"0.001", 3, true},
        {"0.001", 2, false},
        {"-123456.789", 3, true},
        {"123456.7891", 4, true},
        {"123456.7891", 3, false},
        {"999999.9999", 4, true},
        {"0.0001", 4, true},
        {"0.0001", 3, false},
        {"0.00015", 4, false},
        {"12", 0, true},
        {"12.000", 0, true},
        {"100000000", 0, true},
        {"12.5", 0, false},
        {"0.5", 0, false},
        {"12", -1, true},
        {"0", 0, true},
        {"0.000", 0, true},
        {"1,000.5", 1, true},
        {"1,000.55", 1, false},
        {"1.2345e2", 2, true},
        {"1.2345e2", 1, false},
        {"100e-2", 0, true},
        {"1.5e-3", 3, false},
        {"1.5E-3", 4, true},
        {"1e3", 0, true},
        {" 7.25 ", 2, true},
        {"x", 3, false},
        {"", 0, false},
        {"1.5.5", 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoneyUtility::VerifyDecimal(QString::fromUtf8(c.text), c.decimals), c.accepted)
            << c.text << " with " << c.decimals;

    // Every amount of a stretch at three decimals passes, and the same with a fourth digit fails:
    // with a fixed tolerance on the scaled double about a quarter of these were refused.
    int refused = 0;
    // Counting keeps a broken rule to one failure with a total instead of thousands of messages.
    int passed = 0;
    for (const qint64 base : {qint64(123'456'000), qint64(500'000'000), qint64(0), qint64(9'999'999'000)}) {
        for (qint64 raw = base; raw < base + 2000; ++raw) {
            // The fraction is padded to three digits: raw 123456005 must read "123456.005", not
            // "123456.5".
            const QString amount = QStringLiteral("%1.%2").arg(raw / 1000).arg(raw % 1000, 3, 10, QLatin1Char('0'));
            refused += MoneyUtility::VerifyDecimal(amount, 3) ? 0 : 1;
            // The added digit is not zero, so the value really needs a fourth decimal; a trailing
            // 0 would rightly pass.
            passed += MoneyUtility::VerifyDecimal(amount + u'7', 3) ? 1 : 0;
        }
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(passed, 0);
}

TEST_P(FormatTest, EnumerationTexts)
{
    EXPECT_EQ(LocalizationUtil::GetStockStatus(4), QStringLiteral("上市"));
    // A missing key shows the dictionary's visible marker; a negative code keeps its sign.
    EXPECT_EQ(LocalizationUtil::GetOrderStatus(-1), QStringLiteral("<NoKey>Common.Order.Status.-1"));
}

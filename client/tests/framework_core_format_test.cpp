/*
 * Checks how CompositeFormat turns placeholders such as {0:D6} into text, and how
 * LocalizationComponent stores, looks up and loads strings that use them. The formatting tests are
 * tables of input and expected text, run once per numeric locale. The localization tests add
 * strings directly or pass text through a helper that parses it and calls back into the component.
 * For asset loads, the outcome comes back as a success or failure event, so those tests pump the
 * event loop before checking.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTest>

#include "engine/Log.h"
#include "framework/CompositeFormat.h"
#include "framework/EventComponent.h"
#include "framework/LoadDictionaryFailureEventArgs.h"
#include "framework/LoadDictionarySuccessEventArgs.h"
#include "framework/LocalizationComponent.h"
#include "framework_core_asset_loader.h"
#include "numeric_locale.h"

using fw::CompositeFormat;

// Every number text must read the same whatever the C library's locale says.
using CompositeFormatTest = NumericLocaleTest;

// Each TEST_P below runs once per value listed here, so a decimal comma leaking in from the C
// library would fail the second run.
INSTANTIATE_TEST_SUITE_P(Locale, CompositeFormatTest,
                         ::testing::Values(NumericLocale::Process, NumericLocale::DecimalComma), NumericLocaleName);

// The integer rows fix these rules: D pads digits without counting the sign (-42 with D6 is
// -000042) and does not cut longer numbers, and X takes its width from the argument's type, so -1
// gives 8 digits as int and 16 as qint64.
TEST_P(CompositeFormatTest, FormatsItems)
{
    // Halves round away from zero on the decimal text, not on the stored binary value: 2.675 is
    // held slightly below that number, yet F2 must give 2.68. A result that rounds to zero loses
    // its sign, so -0.001 gives 0.00. Alignment is a minimum width, positive to the right and
    // negative to the left, so "abcd" in width 3 stays whole.
    const struct
    {
        QString format;
        QVariantList args;
        QString expected;
    } cases[] = {
        {"{0}", {42}, "42"},
        {"{0} + {1} = {0}{1}", {"a", "b"}, "a + b = ab"},
        {"{0:D6}", {42}, "000042"},
        {"{0:D6}", {1234567}, "1234567"},
        {"{0:D6}", {-42}, "-000042"},
        {"{0:D6}", {qint64(-9223372036854775807LL - 1)}, "-9223372036854775808"},
        {"{0:d2}", {3u}, "03"},
        {"{0:X}", {255}, "FF"},
        {"{0:x4}", {255}, "00ff"},
        {"{0:X}", {-1}, "FFFFFFFF"},
        {"{0:X}", {qint64(-1)}, "FFFFFFFFFFFFFFFF"},
        {"{0:N0}", {1234567}, "1,234,567"},
        {"{0:N0}", {-1234567}, "-1,234,567"},
        {"{0:N2}", {1234.5}, "1,234.50"},
        {"{0:N}", {999.999}, "1,000.00"},
        {"{0:F2}", {5}, "5.00"},
        {"{0:F2}", {1.0 / 3.0}, "0.33"},
        {"{0:F2}", {2.675}, "2.68"},
        {"{0:F2}", {1.005}, "1.01"},
        {"{0:F2}", {0.125}, "0.13"},
        {"{0:F0}", {-1.5}, "-2"},
        {"{0:F0}", {0.4}, "0"},
        {"{0:F2}", {-0.001}, "0.00"},
        {"{0:F2}", {99.995}, "100.00"},
        {"{0:F2} KB", {1536.0 / 1024.0}, "1.50 KB"},
        {"{0:F3}", {123456789.0}, "123456789.000"},
        {"{0:F2}", {1e-10}, "0.00"},
        {"{0}", {2000.0}, "2000"},
        {"{0}", {12345 * 0.001}, "12.345"},
        {"{0:G}", {0.1}, "0.1"},
        {"{0}", {0.3f}, "0.3"},
        {"{0}", {true}, "True"},
        {"{0}", {QVariant()}, ""},
        {"{{0}} {{{0}}}", {7}, "{0} {7}"},
        {"a}}b", {}, "a}b"},
        {"[{0,5}]", {42}, "[   42]"},
        {"[{0,-5}]", {42}, "[42   ]"},
        {"[{0,3}]", {"abcd"}, "[abcd]"},
        {"[{0,6:F1}]", {2.25}, "[   2.3]"},
        {"{0 , 4 :D2}", {5}, "  05"},
        {"\u5269\u4f59{0}\u6b21",
         {3},
         "\u5269\u4f59"
         "3\u6b21"},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected result, so the check passes only if Format writes
        // the flag.
        bool ok = false;
        EXPECT_EQ(CompositeFormat::Format(c.format, c.args, &ok), c.expected) << c.format.toStdString();
        EXPECT_TRUE(ok) << c.format.toStdString();
    }
}

TEST_P(CompositeFormatTest, GeneralTextOfDoubles)
{
    const struct
    {
        double value;
        const char* expected;
    } cases[] = {
        {2000.0, "2000"},
        {0.1, "0.1"},
        {12345.678, "12345.678"},
        {10.0, "10"},
        {12345 * 0.001, "12.345"},
        {123456789 * 0.001, "123456.789"},
        {5 * 0.001, "0.005"},
        {-123456789 * 0.001, "-123456.789"},
        {0.0, "0"},
        {-0.0, "0"},
        {100000.0, "100000"},
        {1.0 / 3.0, "0.333333333333333"},
        {9223372036854775807 * 0.001, "9223372036854780"},
        {123456789012345678.0, "123456789012346000"},
        {0.0001, "0.0001"},
        {1e-7, "1E-07"},
        {1.5e21, "1.5E+21"},
        {12.346, "12.346"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompositeFormat::GeneralText(c.value), QString(c.expected)) << c.expected;
}

TEST_P(CompositeFormatTest, DatesUseTheLocalTimePattern)
{
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
    EXPECT_EQ(CompositeFormat::Format("{0:yyyy-MM-dd HH:mm}", {local}), QString("2024-03-05 14:07"));
    EXPECT_EQ(CompositeFormat::Format("{0:HH:mm:ss.fff}", {local}), QString("14:07:09.042"));
    // Without a pattern, month and day are not padded (3/5) but the time is (07:09).
    EXPECT_EQ(CompositeFormat::Format("{0}", {local}), QString("2024/3/5 14:07:09"));
    // A time given in UTC prints in local time.
    const QDateTime utc = local.toUTC();
    EXPECT_EQ(CompositeFormat::Format("{0:yyyy-MM-dd HH:mm}", {utc}), QString("2024-03-05 14:07"));
}

// A single bad item makes the whole result empty rather than partly filled. Besides broken braces,
// the rows cover an index past the arguments ({1} with one argument), an unknown specifier, D or X
// given a fraction, and a width or index that is too large.
TEST_P(CompositeFormatTest, BadFormatsReportFailure)
{
    const struct
    {
        QString format;
        QVariantList args;
    } cases[] = {
        {"{0", {1}},
        {"{", {1}},
        {"}", {1}},
        {"x}y", {}},
        {"{1}", {1}},
        {"{}", {1}},
        {"{a}", {1}},
        {"{-1}", {1}},
        {"{0,}", {1}},
        {"{0,x}", {1}},
        {"{0:Q}", {1}},
        {"{0:D}", {1.5}},
        {"{0:D2x}", {1}},
        {"{0:X}", {0.5}},
        {"{0:{}", {1}},
        {"{0,5000000}", {1}},
        {"{99999999999}", {1}},
    };
    for (const auto& c : cases) {
        bool ok = true;
        EXPECT_EQ(CompositeFormat::Format(c.format, c.args, &ok), QString()) << c.format.toStdString();
        EXPECT_FALSE(ok) << c.format.toStdString();
    }
}

namespace {

// A minimal line format ("key=value") standing in for the application's dictionary parser.
class LineHelper : public fw::ILocalizationHelper
{
  public:
    // Stops at the first line that is malformed or that the manager refuses; lines added before it
    // stay in the dictionary.
    bool ParseData(fw::LocalizationComponent& manager, const QString& text) override
    {
        // Skipping empty parts matters for text ending in a newline: the empty last piece has no
        // '=' and would fail the whole parse.
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            const qsizetype eq = line.indexOf('=');
            // indexOf gives -1 without an '=' and 0 when nothing stands before it, and both are
            // rejected. For "B=2", eq is 1, so the key is "B" and the value "2"; later '=' signs
            // stay in the value.
            if (eq <= 0 || !manager.AddRawString(line.left(eq), line.mid(eq + 1)))
                return false;
        }
        return true;
    }
};

} // namespace

TEST(Localization, DictionaryLookupAndFormatting)
{
    fw::LocalizationComponent loc;
    EXPECT_TRUE(loc.AddRawString("Common.Greeting", "\u4f60\u597d{0}\uff0c{1:D2}"));
    EXPECT_TRUE(loc.AddRawString("Common.Pair", "{0} {1}"));
    EXPECT_TRUE(loc.AddRawString("Common.Plain", "{{literal}}"));
    // A second add under an existing key is refused and the first text stays, as the error text
    // further down shows.
    EXPECT_FALSE(loc.AddRawString("Common.Pair", "again"));
    EXPECT_FALSE(loc.AddRawString("", "empty key"));
    EXPECT_EQ(loc.DictionaryCount(), 3);

    EXPECT_EQ(loc.GetString("Form.Missing.Title"), QString("<NoKey>Form.Missing.Title"));
    EXPECT_EQ(loc.GetString("Form.Missing.Title", 1), QString("<NoKey>Form.Missing.Title"));
    EXPECT_EQ(loc.GetString("Common.Greeting", "\u4e16\u754c", 3), QString("\u4f60\u597d\u4e16\u754c\uff0c03"));
    EXPECT_EQ(loc.GetString("Common.Plain"), QString("{{literal}}")) << "without arguments the raw text is shown";

    Log::ClearHistory();
    // The stored text needs two arguments and gets one, so formatting fails; the caller gets the
    // key and the raw text behind an <Error> mark, plus a warning in the log.
    EXPECT_EQ(loc.GetString("Common.Pair", 1), QString("<Error>Common.Pair,{0} {1}"));
    EXPECT_TRUE(Log::LastLines(1).value(0).contains("[WARNING]"));

    EXPECT_TRUE(loc.RemoveRawString("Common.Pair"));
    EXPECT_FALSE(loc.HasRawString("Common.Pair"));
    loc.RemoveAllRawStrings();
    EXPECT_EQ(loc.DictionaryCount(), 0);
}

TEST(Localization, LanguageNamesRoundTrip)
{
    const std::pair<fw::Language, const char*> cases[] = {
        {fw::Language::ChineseSimplified, "ChineseSimplified"},
        {fw::Language::ChineseTraditional, "ChineseTraditional"},
        {fw::Language::English, "English"},
        {fw::Language::Korean, "Korean"},
        {fw::Language::Japanese, "Japanese"},
    };
    for (const auto& [language, name] : cases) {
        EXPECT_EQ(fw::LanguageName(language), QString(name));
        EXPECT_EQ(fw::ParseLanguage(name), language);
    }
    // Names match by exact case, and an unknown one maps to Unspecified.
    EXPECT_EQ(fw::ParseLanguage("chinesesimplified"), fw::Language::Unspecified);
    fw::LocalizationComponent loc;
    loc.SetLanguage(fw::Language::ChineseSimplified);
    EXPECT_EQ(loc.Language(), fw::Language::ChineseSimplified);
}

TEST(Localization, ParseDataGoesThroughTheHelperAndReadDataReports)
{
    fw::LocalizationComponent loc;
    Log::ClearHistory();
    // With no helper set there is nothing to parse the text, so the call must report failure; the
    // same text is accepted once a helper is in place.
    EXPECT_FALSE(loc.ParseData("A=1"));
    loc.SetHelper(std::make_unique<LineHelper>());
    EXPECT_TRUE(loc.ParseData("A=1\nB=2"));
    EXPECT_EQ(loc.GetString("B"), QString("2"));

    MemoryAssetLoader loader;
    loader.Put("Assets/GameMain/Localization/ChineseSimplified/Dictionaries/Default.xml",
               QString("Title=\u5b57\u5e02\n").toUtf8());
    // Key A was already added by the ParseData call above, so AddRawString refuses it, LineHelper
    // returns false and the load ends in the failure event.
    loader.Put("Assets/GameMain/Localization/ChineseSimplified/Dictionaries/Dup.xml", "A=again\n");
    fw::EventComponent events;
    loc.SetEventComponent(&events);
    // Both handlers append to this one list, so it records the order of the two loads as well as
    // their outcome.
    QStringList seen;
    events.Subscribe(fw::LoadDictionarySuccessEventArgs::EventId, [&](QObject*, const fw::GameEventArgs& e) {
        seen << "ok " + static_cast<const fw::LoadDictionarySuccessEventArgs&>(e).AssetName;
    });
    events.Subscribe(fw::LoadDictionaryFailureEventArgs::EventId, [&](QObject*, const fw::GameEventArgs& e) {
        seen << "failed " + static_cast<const fw::LoadDictionaryFailureEventArgs&>(e).AssetName;
    });
    loc.ReadData("Assets/GameMain/Localization/ChineseSimplified/Dictionaries/Default.xml", 100);
    loc.ReadData("Assets/GameMain/Localization/ChineseSimplified/Dictionaries/Dup.xml", 100);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 2000);
    EXPECT_EQ(seen[0], QString("ok Assets/GameMain/Localization/ChineseSimplified/Dictionaries/Default.xml"));
    EXPECT_EQ(seen[1], QString("failed Assets/GameMain/Localization/ChineseSimplified/Dictionaries/Dup.xml"));
    EXPECT_EQ(loc.GetString("Title"), QString("\u5b57\u5e02"));
}

/*
 * Checks how dictionary XML turns into strings of a localization component. Parse feeds a text
 * through the helper into the component, and the tests then look at the three places a result
 * shows: the return value, the strings stored and the warnings logged. The fixture sets the
 * current language first, because the helper takes entries for that language only.
 */
#include "app/XmlLocalizationHelper.h"
#include "engine/Log.h"
#include "framework/LocalizationComponent.h"

#include <gtest/gtest.h>

namespace {

bool LogHas(const QString& text)
{
    // Only the newest 50 lines are searched, so a warning has to be checked soon after the parse
    // that causes it.
    for (const QString& line : Log::LastLines(50))
        if (line.contains(text))
            return true;
    return false;
}

class XmlLocalizationHelperTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        localization.SetLanguage(fw::Language::ChineseSimplified);
        // The log belongs to the process while the component is new for each test, so an earlier
        // test's warning could otherwise satisfy LogHas.
        Log::ClearHistory();
    }
    bool Parse(const QString& xml) { return helper.ParseData(localization, xml); }

    fw::LocalizationComponent localization;
    XmlLocalizationHelper helper;
};

TEST_F(XmlLocalizationHelperTest, ReadsOnlyTheCurrentLanguageAndSkipsForeignNodes)
{
    EXPECT_TRUE(Parse(R"(<?xml version="1.0" encoding="UTF-8"?>
        <Dictionaries>
          <Dictionary Language="English"><String Key="Title" Value="Market"/></Dictionary>
          <Note>ignored</Note>
          <Dictionary Language="ChineseSimplified">
            <String Key="Title" Value="字市"/>
            <Comment Key="Skipped" Value="x"/>
            <String Key="Price" Value="价格：{0:F2}"/>
          </Dictionary>
        </Dictionaries>)"));
    // Title and Price make two: the English Title is passed over, and the Comment node does not
    // count although it has a key and a value.
    EXPECT_EQ(localization.DictionaryCount(), 2);
    EXPECT_EQ(localization.GetString(QStringLiteral("Title")), QStringLiteral("字市"));
    // The F2 format gives two decimals, so 2.5 reads 2.50.
    EXPECT_EQ(localization.GetString(QStringLiteral("Price"), 2.5), QStringLiteral("价格：2.50"));
    EXPECT_FALSE(localization.HasRawString(QStringLiteral("Skipped")));

    // No dictionary for the language is a success that adds nothing.
    localization.SetLanguage(fw::Language::Korean);
    EXPECT_TRUE(Parse(
        R"(<Dictionaries><Dictionary Language="English"><String Key="A" Value="a"/></Dictionary></Dictionaries>)"));
    // Still the two entries of the first parse, so a text without the current language does not
    // clear what is there either.
    EXPECT_EQ(localization.DictionaryCount(), 2);
}

TEST_F(XmlLocalizationHelperTest, DuplicateKeyWarnsAndStopsKeepingWhatCameBefore)
{
    // The first A is stored, the second A ends the parse with false, and B is never reached.
    EXPECT_FALSE(Parse(R"(<Dictionaries><Dictionary Language="ChineseSimplified">
        <String Key="A" Value="1"/><String Key="A" Value="2"/><String Key="B" Value="3"/>
        </Dictionary></Dictionaries>)"));
    EXPECT_TRUE(LogHas(QStringLiteral("Can not add raw string with key 'A' which may be invalid or duplicate.")));
    EXPECT_EQ(localization.GetRawString(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_FALSE(localization.HasRawString(QStringLiteral("B")));
}

TEST_F(XmlLocalizationHelperTest, MalformedDictionariesWarnWithTheReason)
{
    const char* cases[] = {
        "<Dictionaries><Dictionary Language=\"ChineseSimplified\"><String Key=\"A\" Value=\"1\">",
        "<Dictionaries><Dictionary Language=\"ChineseSimplified\"><String Value=\"no "
        "key\"/></Dictionary></Dictionaries>",
        "<Dictionaries><Dictionary Language=\"ChineseSimplified\"><String "
        "Key=\"NoValue\"/></Dictionary></Dictionaries>",
        "<Strings/>",
        "",
        "just text",
        "<Dictionaries></Dictionaries><Dictionaries/>",
    };
    for (const char* xml : cases) {
        // Without clearing here, the warning of the first case would satisfy the check for all the
        // later ones.
        Log::ClearHistory();
        EXPECT_FALSE(Parse(QString::fromUtf8(xml))) << xml;
        EXPECT_TRUE(LogHas(QStringLiteral("Can not parse dictionary data with exception '"))) << xml;
    }
    // The first case has a readable key and value before its text breaks off, and even that entry
    // is not stored.
    EXPECT_EQ(localization.DictionaryCount(), 0);
}

} // namespace

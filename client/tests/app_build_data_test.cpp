#include "core/AssetUtility.h"
#include "app/BuildInfo.h"
#include "core/BuildSettings.h"
#include "app/BuiltinDataComponent.h"
#include "app/DRMusic.h"
#include "app/DRScene.h"
#include "app/DRSound.h"
#include "app/DataTableExtension.h"
#include "core/GameEntry.h"
#include "app/VersionInfo.h"
#include "app/XmlLocalizationHelper.h"
#include "engine/Log.h"
#include "framework/BinaryReader.h"
#include "framework/ConfigComponent.h"
#include "framework/DataTableComponent.h"
#include "framework/LocalizationComponent.h"
#include "ui/DRUIForm.h"
#include "ui/UIFormId.h"
#include "ui/UiQml.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

namespace {

// Looks at the last 100 lines only and cannot tell which test wrote them, so clear the history
// before the action whose message is expected.
bool LogHas(const QString& text)
{
    for (const QString& line : Log::LastLines(100))
        if (line.contains(text))
            return true;
    return false;
}

// The root directory of the packaged assets. With the variable unset this is empty, and the paths
// built from it would start at the root of the file system.
QString Assets()
{
    return qEnvironmentVariable("ZISHI_ASSETS");
}

// Maps an asset name to a file by replacing its leading "Assets/" with the assets directory:
// "Assets/GameMain/DataTables/X.txt" is read from GameMain/DataTables/X.txt below it. The first
// seven characters are cut without a check, so names must have that prefix. A file that cannot be
// opened marks the test as failed but lets it run on.
QString ReadAsset(const QString& assetName)
{
    QFile file(Assets() + QLatin1Char('/') + assetName.mid(QStringLiteral("Assets/").size()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QString::fromUtf8(file.readAll());
}

TEST(BuildInfoTest, ReadsKeysByNameKeepsDefaultsForMissingOnesAndGivesNullForBadJson)
{
    const auto info = BuildInfo::FromJson(R"({"GameVersion": "0.2.0", "InternalGameVersion": 7,
                                              "AndroidAppUrl": "http://127.0.0.1/a.apk", "Unknown": 1})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GameVersion, QStringLiteral("0.2.0"));
    EXPECT_EQ(info->InternalGameVersion, 7);
    EXPECT_EQ(info->AndroidAppUrl, QStringLiteral("http://127.0.0.1/a.apk"));
    EXPECT_TRUE(info->CheckVersionUrl.isEmpty());

    // "[]" and the quoted text are valid JSON, but not objects; the others are empty, cut off or
    // lack a value.
    for (const char* bad : {"", "{", "[]", "\"text\"", "{\"GameVersion\": }"})
        EXPECT_FALSE(BuildInfo::FromJson(bad)) << bad;
}

TEST(VersionInfoTest, ReadsEveryFieldAndWrapsUnsignedHashCodes)
{
    const auto info = VersionInfo::FromJson(R"({
        "ForceUpdateGame": true, "LatestGameVersion": "0.3.0", "InternalGameVersion": 3,
        "InternalResourceVersion": 12, "UpdatePrefixUri": "http://127.0.0.1:8898/Res",
        "VersionListLength": 100, "VersionListHashCode": 4294967295,
        "VersionListCompressedLength": 60, "VersionListCompressedHashCode": -5 })");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->ForceUpdateGame);
    EXPECT_EQ(info->LatestGameVersion, QStringLiteral("0.3.0"));
    EXPECT_EQ(info->InternalGameVersion, 3);
    EXPECT_EQ(info->InternalResourceVersion, 12);
    EXPECT_EQ(info->UpdatePrefixUri, QStringLiteral("http://127.0.0.1:8898/Res"));
    EXPECT_EQ(info->VersionListLength, 100);
    // 4294967295 is 2^32 - 1, which has the same 32 bits as -1 in a signed int. The -5 below shows
    // that a hash code already written as signed is taken as it is.
    EXPECT_EQ(info->VersionListHashCode, -1);
    EXPECT_EQ(info->VersionListCompressedLength, 60);
    EXPECT_EQ(info->VersionListCompressedHashCode, -5);

    // Wrong kinds and out-of-range numbers keep the defaults instead of garbage.
    const auto odd = VersionInfo::FromJson(R"({"ForceUpdateGame": "yes", "InternalGameVersion": 1.5,
                                               "VersionListLength": 1e12})");
    // The text is a valid object, so there is a result. Only its values are unusable: a string for
    // a bool, a fraction for an int, and 1e12, far above the 2147483647 an int can hold.
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->ForceUpdateGame);
    EXPECT_EQ(odd->InternalGameVersion, 0);
    EXPECT_EQ(odd->VersionListLength, 0);
    EXPECT_FALSE(VersionInfo::FromJson("not json"));
}

TEST(BuiltinDataTest, BuildInfoLogsMissingAndBadTextAndPointsTheVersionUrlAtTheAnnouncementHost)
{
    // The settings are shared by the whole program, so they are reset first to get the default
    // host and again after the host was changed.
    BuildSettings::Instance().Reset();
    BuiltinDataComponent builtin;
    builtin.InitBuildInfo();
    ASSERT_NE(builtin.GetBuildInfo(), nullptr) << "the built-in build info must parse";
    EXPECT_EQ(builtin.GetBuildInfo()->GameVersion, QStringLiteral("0.1.0"));
    EXPECT_EQ(builtin.GetBuildInfo()->InternalGameVersion, 1);
    EXPECT_EQ(builtin.GetBuildInfo()->CheckVersionUrl, QStringLiteral("http://127.0.0.1:8898/{0}/version.json"));

    BuildSettings::Instance().Set(BuildSettings::AnnouncementHostKey, QStringLiteral("127.0.0.77"));
    // The host is looked up on each call, so a second call picks up the new setting. Only the host
    // changes; the {0} stays in the URL as a placeholder.
    builtin.InitBuildInfo();
    EXPECT_EQ(builtin.GetBuildInfo()->CheckVersionUrl, QStringLiteral("http://127.0.0.77:8898/{0}/version.json"));
    BuildSettings::Instance().Reset();

    Log::ClearHistory();
    BuiltinDataComponent missing;
    // No text at all is logged as information, while text that does not parse is a warning. Both
    // leave the build info null.
    missing.SetBuildInfoText(std::nullopt);
    missing.InitBuildInfo();
    EXPECT_EQ(missing.GetBuildInfo(), nullptr);
    EXPECT_TRUE(LogHas(QStringLiteral("[INFO] Build info can not be found or empty.")));

    BuiltinDataComponent bad;
    bad.SetBuildInfoText(QStringLiteral("{ broken"));
    bad.InitBuildInfo();
    EXPECT_EQ(bad.GetBuildInfo(), nullptr);
    EXPECT_TRUE(LogHas(QStringLiteral("[WARNING] Parse build info failure.")));
}

TEST(BuiltinDataTest, DefaultDictionaryFillsTheLocalizationOrLogsWhy)
{
    fw::LocalizationComponent localization;
    localization.SetLanguage(fw::Language::ChineseSimplified);
    localization.SetHelper(std::make_unique<XmlLocalizationHelper>());
    // InitDefaultDictionary fills the component it finds here, so the language and the parsing
    // helper are set beforehand.
    GameEntry::Localization = &localization;

    BuiltinDataComponent builtin;
    builtin.InitDefaultDictionary();
    EXPECT_EQ(localization.GetString(QStringLiteral("Dialog.ConfirmButton")), QStringLiteral("确定"));
    EXPECT_TRUE(localization.HasRawString(QStringLiteral("ForceUpdate.Title")));

    Log::ClearHistory();
    // An empty text counts as a missing dictionary and gives the information line; the cut-off XML
    // below reaches the parser and gives the warning.
    builtin.SetDefaultDictionaryText(QString());
    builtin.InitDefaultDictionary();
    EXPECT_TRUE(LogHas(QStringLiteral("[INFO] Default dictionary can not be found or empty.")));
    builtin.SetDefaultDictionaryText(QStringLiteral("<Dictionaries><Dictionary"));
    builtin.InitDefaultDictionary();
    EXPECT_TRUE(LogHas(QStringLiteral("[WARNING] Parse default dictionary failure.")));
    GameEntry::Localization = nullptr;
}

// Gives each test an empty table component, reachable through GameEntry. The row types are
// registered first because tables are created from the class name of their row; DRUIForm has its
// own registration beside the common one.
class DataTableAssetsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DataTableExtension::RegisterRowTypes();
        DRUIForm::Register();
        GameEntry::DataTable = &tables;
        Log::ClearHistory();
    }
    void TearDown() override { GameEntry::DataTable = nullptr; }
    fw::DataTableComponent tables;
};

TEST_F(DataTableAssetsTest, EveryPackagedTableParsesWithItsRowType)
{
    const QStringList names =
        QDir(Assets() + QStringLiteral("/GameMain/DataTables")).entryList({QStringLiteral("*.txt")}, QDir::Files);
    ASSERT_EQ(names.size(), 6) << names.join(',').toStdString();
    for (const QString& file : names) {
        const QString name = file.chopped(4);
        fw::DataTableBase* table = tables.CreateDataTable(DataTableExtension::DataRowClassPrefixName + name);
        ASSERT_NE(table, nullptr) << name.toStdString();
        EXPECT_TRUE(table->ParseData(ReadAsset(AssetUtility::GetDataTableAsset(name, false))))
            << name.toStdString() << ": " << table->LastError().toStdString();
        EXPECT_GT(table->Count(), 0) << name.toStdString();
    }

    // What the rest of the client relies on in that data.
    auto* forms = tables.GetDataTable<DRUIForm>();
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->Count(), 29);
    for (int id : {int(UIFormId::MainForm), int(UIFormId::CommonListForm), int(UIFormId::StockDetailForm)}) {
        const DRUIForm* row = forms->GetDataRow(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->UIGroupName(), QStringLiteral("Default"));
    }
    EXPECT_EQ(forms->GetDataRow(int(UIFormId::StockDetailForm))->AssetName(), QStringLiteral("StockDetailForm"));
    auto* scenes = tables.GetDataTable<DRScene>();
    for (int id : {1, 2, 4}) {
        ASSERT_NE(scenes->GetDataRow(id), nullptr) << id;
        const int music = scenes->GetDataRow(id)->BackgroundMusicId;
        if (music > 0) {
            EXPECT_NE(tables.GetDataTable<DRMusic>()->GetDataRow(music), nullptr) << id;
        }
    }
}

TEST_F(DataTableAssetsTest, EveryAssetTheTablesNameExists)
{
    struct Named
    {
        QString table;
        std::function<QString(const QString&)> asset;
    };
    // Creates the table and fills it from its packaged file. Whether that file parses is the
    // subject of the test above; here only the rows matter.
    auto parse = [this](const QString& name) {
        fw::DataTableBase* table = tables.CreateDataTable(DataTableExtension::DataRowClassPrefixName + name);
        table->ParseData(ReadAsset(AssetUtility::GetDataTableAsset(name, false)));
        return table;
    };
    // Uses the same mapping from asset name to path as ReadAsset, but only asks whether the file
    // is there.
    auto exists = [](const QString& assetName) {
        return QFile::exists(Assets() + QLatin1Char('/') + assetName.mid(QStringLiteral("Assets/").size()));
    };
    // The cast holds because the table was created under the name "Game.DRScene", so its rows are
    // DRScene objects. The same goes for the music and sound rows below.
    for (fw::DataRowBase* row : parse(QStringLiteral("Scene"))->GetAllDataRowBases())
        EXPECT_TRUE(exists(AssetUtility::GetSceneAsset(static_cast<DRScene*>(row)->AssetName)));
    for (fw::DataRowBase* row : parse(QStringLiteral("Music"))->GetAllDataRowBases())
        EXPECT_TRUE(exists(AssetUtility::GetMusicAsset(static_cast<DRMusic*>(row)->AssetName)));
    for (fw::DataRowBase* row : parse(QStringLiteral("Sound"))->GetAllDataRowBases())
        EXPECT_TRUE(exists(AssetUtility::GetSoundAsset(static_cast<DRSound*>(row)->AssetName)));
    EXPECT_TRUE(exists(AssetUtility::GetUISoundAsset(QStringLiteral("Click"))));
}

TEST_F(DataTableAssetsTest, TableNamesWithOneUnderscoreNameTheTableTwoAreRefused)
{
    // The part before the underscore selects the row type and the part after it names the table.
    // "Music_Night" therefore creates a DRMusic table called "Night" and no unnamed one, as the
    // two checks below show.
    DataTableExtension::LoadDataTable(QStringLiteral("Music_Night"), AssetUtility::GetDataTableAsset("Music", false),
                                      {});
    EXPECT_TRUE(tables.HasDataTable(QStringLiteral("Game.DRMusic"), QStringLiteral("Night")));
    EXPECT_FALSE(tables.HasDataTable(QStringLiteral("Game.DRMusic")));

    struct Case
    {
        QString name;
        QString warning;
    };
    // The first name has three parts and the second is empty, so both are malformed. "Weather" is
    // well formed, but no row type is registered for it.
    const Case refused[] = {
        {QStringLiteral("Music_Night_Late"), QStringLiteral("Data table name is invalid.")},
        {QString(), QStringLiteral("Data table name is invalid.")},
        {QStringLiteral("Weather"), QStringLiteral("Can not get data row type with class name 'Game.DRWeather'.")},
    };
    for (const Case& c : refused) {
        // A refused name must not leave an empty table behind, so the count is compared as well as
        // the message.
        const int before = tables.Count();
        Log::ClearHistory();
        DataTableExtension::LoadDataTable(c.name, QStringLiteral("Assets/GameMain/DataTables/X.txt"), {});
        EXPECT_EQ(tables.Count(), before) << c.name.toStdString();
        EXPECT_TRUE(LogHas(c.warning)) << c.name.toStdString();
    }
}

TEST(DataRowTest, SoundRowsReadTheSameFieldsFromTextAndBinary)
{
    DRSound text;
    // The columns are separated by tabs. The first is empty and the third is a comment, and
    // neither ends up in a field; the quotes around 3 and Deal are removed.
    ASSERT_TRUE(text.ParseDataRow(QStringLiteral("\t\"3\"\tcomment\t\"Deal\"\t5\tTRUE\t0.5\t0.25\t80")));
    QByteArray bytes;
    // The binary row has no comment. It holds the id in one byte, the name with its length in
    // front, one byte each for priority and loop, and three floats of four bytes, 20 bytes in all.
    bytes.append(char(3));
    bytes.append(char(4)).append("Deal");
    bytes.append(char(5));
    bytes.append(char(1));
    for (float f : {0.5f, 0.25f, 80.0f})
        bytes.append(reinterpret_cast<const char*>(&f), 4);
    fw::BinaryReader reader(bytes);
    DRSound binary;
    ASSERT_TRUE(binary.ParseDataRow(reader));
    for (const DRSound* row : {&text, &binary}) {
        EXPECT_EQ(row->Id(), 3);
        EXPECT_EQ(row->AssetName, QStringLiteral("Deal"));
        EXPECT_EQ(row->Priority, 5);
        EXPECT_TRUE(row->Loop);
        EXPECT_FLOAT_EQ(row->Volume, 0.5f);
        EXPECT_FLOAT_EQ(row->SpatialBlend, 0.25f);
        EXPECT_FLOAT_EQ(row->MaxDistance, 80.0f);
    }
    // This row ends after the priority, so the loop flag and all that follows is missing.
    DRSound shortRow;
    EXPECT_FALSE(shortRow.ParseDataRow(QStringLiteral("\t3\t\tDeal\t5")));
    // Six bytes cover the id, the length and the four letters of "Deal", so the reader runs out at
    // the priority.
    fw::BinaryReader truncated(bytes.left(6));
    EXPECT_FALSE(shortRow.ParseDataRow(truncated));
}

TEST(BuildDataTest, ConfigDictionaryAndScenesOfThePackageLoad)
{
    fw::ConfigComponent config;
    ASSERT_TRUE(config.ParseData(ReadAsset(AssetUtility::GetConfigAsset(QStringLiteral("DefaultConfig"), false))));
    // The default of 0 differs from the expected ids, so a missing key cannot pass as a correct
    // one.
    EXPECT_EQ(config.GetInt(QStringLiteral("Scene.Loading"), 0), 1);
    EXPECT_EQ(config.GetInt(QStringLiteral("Scene.Menu"), 0), 2);
    EXPECT_EQ(config.GetInt(QStringLiteral("Scene.Main"), 0), 4);

    fw::LocalizationComponent localization;
    localization.SetLanguage(fw::Language::ChineseSimplified);
    localization.SetHelper(std::make_unique<XmlLocalizationHelper>());
    ASSERT_TRUE(localization.ParseData(ReadAsset(AssetUtility::GetDictionaryAsset(QStringLiteral("Default"), false))));
    QStringList keys = {"Common.LoginFailed",  "Form.PhoneLogin.Send", "Common.Unknown",
                        "UpdateResource.Tips", "Dialog.ConfirmButton", "Dialog.CancelButton",
                        "Dialog.OtherButton",  "ForceUpdate.Title",    "UpdateResourceViaCarrierDataNetwork.Title"};
    // Error codes 0 to 20 and 101 to 106 must each have a text, so a new code inside these ranges
    // is covered without a change here.
    for (int code = 0; code <= 20; ++code)
        keys << QStringLiteral("Common.Error.%1").arg(code);
    for (int code = 101; code <= 106; ++code)
        keys << QStringLiteral("Common.Error.%1").arg(code);
    for (const QString& key : keys)
        EXPECT_TRUE(localization.HasRawString(key)) << key.toStdString();
    EXPECT_EQ(localization.GetString(QStringLiteral("Common.CurrencyName")), QStringLiteral("文气"));
    EXPECT_EQ(localization.GetString(QStringLiteral("Common.Number.Segment.3")), QStringLiteral("万亿"));

    // Has to come before the scenes are compiled, since a scene that imports Zishi.Ui cannot be
    // created without the registered types.
    UiQml::RegisterTypes();
    QQmlEngine engine;
    for (const char* scene : {"Loading", "Menu", "Main"}) {
        const QString path = Assets() + QLatin1Char('/') +
                             AssetUtility::GetSceneAsset(QLatin1String(scene)).mid(QStringLiteral("Assets/").size());
        QQmlComponent component(&engine, QUrl::fromLocalFile(path));
        std::unique_ptr<QObject> object(component.create());
        // A scene that does not compile gives a null object, and the cast also gives null when the
        // root is not a QQuickItem, so one check covers both. The component's error text tells
        // them apart.
        EXPECT_TRUE(qobject_cast<QQuickItem*>(object.get())) << scene << component.errorString().toStdString();
    }
}

} // namespace

/*
 * Turns short asset names into full paths under Assets/GameMain, one folder per kind of asset. The
 * functions only build text and do not check that the asset exists. Dictionary paths also depend
 * on the current language, read from GameEntry at the time of the call.
 */
#include "core/AssetUtility.h"

#include "core/GameEntry.h"
#include "framework/Language.h"
#include "framework/LocalizationComponent.h"

namespace {
// Returned without the dot, which the path patterns already contain.
QString Extension(bool fromBytes, const char* text)
{
    return fromBytes ? QStringLiteral("bytes") : QLatin1String(text);
}
} // namespace

QString AssetUtility::GetConfigAsset(const QString& assetName, bool fromBytes)
{
    // Passing both values to one arg() call fills them in a single pass, so a "%2" inside an asset
    // name is not replaced by the extension.
    return QStringLiteral("Assets/GameMain/Configs/%1.%2").arg(assetName, Extension(fromBytes, "txt"));
}

QString AssetUtility::GetDataTableAsset(const QString& assetName, bool fromBytes)
{
    return QStringLiteral("Assets/GameMain/DataTables/%1.%2").arg(assetName, Extension(fromBytes, "txt"));
}

QString AssetUtility::GetDictionaryAsset(const QString& assetName, bool fromBytes)
{
    // Before the localization component exists the only language the client speaks is meant.
    const QString language = GameEntry::Localization ? fw::LanguageName(GameEntry::Localization->Language())
                                                     : fw::LanguageName(fw::Language::ChineseSimplified);
    // With ChineseSimplified, the name "Default" and fromBytes false, this gives
    // Assets/GameMain/Localization/ChineseSimplified/Dictionaries/Default.xml.
    return QStringLiteral("Assets/GameMain/Localization/%1/Dictionaries/%2.%3")
        .arg(language, assetName, Extension(fromBytes, "xml"));
}

QString AssetUtility::GetFontAsset(const QString& assetName)
{
    return QStringLiteral("Assets/GameMain/Fonts/%1.ttf").arg(assetName);
}

QString AssetUtility::GetSceneAsset(const QString& assetName)
{
    // The extension comes from the header constant, so changing it there moves all scene paths
    // together.
    return QStringLiteral("Assets/GameMain/Scenes/%1.%2").arg(assetName, QLatin1String(SceneExtension));
}

QString AssetUtility::GetMusicAsset(const QString& assetName)
{
    return QStringLiteral("Assets/GameMain/Music/%1.mp3").arg(assetName);
}

QString AssetUtility::GetSoundAsset(const QString& assetName)
{
    return QStringLiteral("Assets/GameMain/Sounds/%1.wav").arg(assetName);
}

QString AssetUtility::GetUIFormAsset(const QString& assetName)
{
    return QStringLiteral("Assets/GameMain/UI/UIForms/%1.%2").arg(assetName, QLatin1String(UIFormExtension));
}

QString AssetUtility::GetUIItemAsset(const QString& assetName)
{
    // Items share the form extension, so changing UIFormExtension affects both folders.
    return QStringLiteral("Assets/GameMain/UI/UIItems/%1.%2").arg(assetName, QLatin1String(UIFormExtension));
}

QString AssetUtility::GetUISoundAsset(const QString& assetName)
{
    return QStringLiteral("Assets/GameMain/UI/UISounds/%1.wav").arg(assetName);
}

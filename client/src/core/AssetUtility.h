#pragma once

#include <QString>

// Asset names of the packaged resources. Scenes and form templates are QML documents.
class AssetUtility
{
  public:
    static QString GetConfigAsset(const QString& assetName, bool fromBytes);
    static QString GetDataTableAsset(const QString& assetName, bool fromBytes);
    // The folder is the current language's name, so a language switch picks its own dictionary.
    static QString GetDictionaryAsset(const QString& assetName, bool fromBytes);
    static QString GetFontAsset(const QString& assetName);
    static QString GetSceneAsset(const QString& assetName);
    static QString GetMusicAsset(const QString& assetName);
    static QString GetSoundAsset(const QString& assetName);
    static QString GetUIFormAsset(const QString& assetName);
    // A template copied into forms (list rows, sections, boxes).
    static QString GetUIItemAsset(const QString& assetName);
    static QString GetUISoundAsset(const QString& assetName);

    static constexpr const char* SceneExtension = "qml";
    static constexpr const char* UIFormExtension = "qml";
};

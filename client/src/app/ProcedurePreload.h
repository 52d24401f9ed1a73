#pragma once

#include "app/ProcedureBase.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace fw {
class GameEventArgs;
}
class VersionInfo;

// Loads what every screen needs before a form opens (configuration, six data tables, the dictionary
// and the main font), then checks once whether the store has a build this one must be replaced by.
class ProcedurePreload : public ProcedureBase
{
  public:
    static inline const QStringList DataTableNames = {QStringLiteral("Entity"), QStringLiteral("Music"),
                                                      QStringLiteral("Scene"),  QStringLiteral("Sound"),
                                                      QStringLiteral("UIForm"), QStringLiteral("UISound")};
    static inline const QString MainFontName = QStringLiteral("MainFont");

    bool UseNativeDialog() const override { return false; }

    // The build must be replaced before play: the store has a newer build and says it is compulsory.
    static bool NeedsForcedUpdate(int localInternalGameVersion, const VersionInfo& versionInfo);

    // For tests and diagnostics: what is still loading, and where the update check stands.
    const std::map<QString, bool>& LoadedFlags() const { return m_LoadedFlag; }
    bool IsVersionRequested() const { return !m_CheckUpdate; }
    bool IsUpdateCheckPassed() const { return !m_NeedUpdate; }

  protected:
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;

  private:
    void LoadConfig(const QString& configName);
    void LoadDataTable(const QString& dataTableName);
    void LoadDictionary(const QString& dictionaryName);
    void LoadFont(const QString& fontName);
    void OnFontAdded(const QString& fontName, const QString& assetName, int fontId);
    static QString FontKey(const QString& fontName) { return QStringLiteral("Font.%1").arg(fontName); }

    // Marks the asset loaded on the success event and logs the failure event, both for loads started here.
    template <class Success, class Failure> void SubscribeLoad(const QString& kind);

    QCoro::Task<> CheckVersion(std::weak_ptr<void> alive);
    void HandleVersionFile(const std::optional<QString>& text);
    static void OpenForceUpdateDialog();

    std::map<QString, bool> m_LoadedFlag;
    struct FontFile
    {
        QString fontName, assetName, path;
    };
    std::optional<FontFile> m_FontFile;
    bool m_CheckUpdate = true;
    bool m_NeedUpdate = true;
    std::optional<QCoro::Task<>> m_CheckVersionTask;
};

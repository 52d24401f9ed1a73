#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include "framework/FrameworkComponent.h"

namespace fw {

// Player preferences: typed values under exact keys (slashes included, e.g. "ETag/stock/12.jpg"),
// held in memory and written to one INI file only by Save(). The file is owner-only (0600) and is
// replaced atomically, so a crash during Save leaves the previous file intact. Values are never
// logged: some of them are secrets (the session token).
class SettingComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    // An empty path means <AppDataLocation>/preferences.ini.
    explicit SettingComponent(const QString& filePath = {}, QObject* parent = nullptr);
    ~SettingComponent() override;

    QString Name() const override { return QStringLiteral("Setting"); }

    static QString DefaultFilePath();
    QString FilePath() const { return m_FilePath; }
    // Switches to another file and loads it; unsaved changes are dropped.
    void SetFilePath(const QString& filePath);
    // Re-reads the file, dropping unsaved changes.
    bool Load();
    bool Save();

    bool HasSetting(const QString& key) const;
    bool RemoveSetting(const QString& key);
    void RemoveAllSettings();
    int Count() const { return static_cast<int>(m_Values.size()); }
    QStringList GetAllSettingNames() const;

    // A missing key, or a stored text that does not read as the asked type, gives the default.
    bool GetBool(const QString& key, bool defaultValue = false) const;
    void SetBool(const QString& key, bool value);
    int GetInt(const QString& key, int defaultValue = 0) const;
    void SetInt(const QString& key, int value);
    float GetFloat(const QString& key, float defaultValue = 0.0f) const;
    void SetFloat(const QString& key, float value);
    QString GetString(const QString& key, const QString& defaultValue = {}) const;
    void SetString(const QString& key, const QString& value);

  private:
    bool Set(const QString& key, const QString& text);

    QString m_FilePath;
    // Stored as text, the same form the file holds, so a value reads the same before and after a restart.
    QMap<QString, QString> m_Values;
};

} // namespace fw

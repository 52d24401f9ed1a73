#pragma once

#include <QHash>
#include <QString>
#include <any>

#include "framework/FrameworkComponent.h"

namespace fw {

class EventComponent;

// Configuration values read from a text asset.
//
// Format: one entry per line, columns separated by tabs, every column trimmed of double quotes
// (as in the data tables). Empty lines and lines whose column 0 starts with '#' are comments or
// headers. A data row has an empty column 0, the name in column 1, a comment in column 2 (ignored)
// and the value in column 3; further columns are ignored. Example:
//   #\tConfig\t\t
//   #\tName\tComment\tValue
//   \tScene.Menu\tmenu scene id\t2
// A row with fewer than four columns, an empty name or a name seen before fails the whole parse and
// leaves the existing values untouched.
class ConfigComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit ConfigComponent(QObject* parent = nullptr);
    ~ConfigComponent() override;

    QString Name() const override { return QStringLiteral("Config"); }

    void SetEventComponent(EventComponent* events) { m_Events = events; }
    // The one set, else FrameworkEntry's; null when neither is there.
    EventComponent* Events() const;

    // Reads the asset through AssetLoader and fires LoadConfigSuccessEventArgs or
    // LoadConfigFailureEventArgs carrying `userData`.
    void ReadData(const QString& assetName, int priority, std::any userData = {});
    bool ParseData(const QString& text);
    // Why the last ParseData failed.
    QString LastError() const { return m_LastError; }

    bool HasConfig(const QString& name) const { return m_Values.contains(name); }
    bool AddConfig(const QString& name, const QString& value);
    bool RemoveConfig(const QString& name) { return m_Values.remove(name) > 0; }
    void RemoveAllConfigs() { m_Values.clear(); }
    int Count() const { return static_cast<int>(m_Values.size()); }

    // A missing name, or a value that does not read as the asked type, gives the default.
    bool GetBool(const QString& name, bool defaultValue = false) const;
    int GetInt(const QString& name, int defaultValue = 0) const;
    float GetFloat(const QString& name, float defaultValue = 0.0f) const;
    QString GetString(const QString& name, const QString& defaultValue = {}) const;

  private:
    EventComponent* m_Events = nullptr;
    QString m_LastError;
    QHash<QString, QString> m_Values;
};

} // namespace fw

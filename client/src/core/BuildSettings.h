#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "core/HostPort.h"

// Values fixed per build: where the servers are and the ids of the outside services.
// Read from BuildSettings.json of the package; ZISHI_* environment variables override the file and
// the command line overrides both. Credentials live only here, never in code, and are never logged.
class BuildSettings
{
  public:
    static BuildSettings& Instance();

    // Keys of BuildSettings.json; each has the environment override "ZISHI_" + upper snake case of
    // the key (ServerAddress → ZISHI_SERVER_ADDRESS), and a few shorter aliases (EnvironmentNames).
    static inline const QString ServerAddressKey = QStringLiteral("ServerAddress");
    static inline const QString AnnouncementHostKey = QStringLiteral("AnnouncementHost");
    static inline const QString GameAnalyticsAppIdKey = QStringLiteral("GameAnalyticsAppId");
    static inline const QString StoreClientIdKey = QStringLiteral("StoreClientId");
    static inline const QString StoreAppIdKey = QStringLiteral("StoreAppId");
    static inline const QString StoreWebPageKey = QStringLiteral("StoreWebPage");
    static inline const QString RewardAdSlotIdKey = QStringLiteral("RewardAdSlotId");
    static inline const QString OssEndpointKey = QStringLiteral("OssEndpoint");
    static inline const QString OssBucketKey = QStringLiteral("OssBucket");
    static inline const QString OssAccessKeyIdKey = QStringLiteral("OssAccessKeyId");
    static inline const QString OssAccessKeySecretKey = QStringLiteral("OssAccessKeySecret");
    static inline const QString CallTimeoutMsKey = QStringLiteral("CallTimeoutMs");
    static inline const QString HttpTimeoutMsKey = QStringLiteral("HttpTimeoutMs");
    // PEM certificates of the authorities that sign the servers' certificates. Set, every connection
    // to the servers is TLS that trusts these only; empty, plaintext (loopback). Relative in the file:
    // to the assets folder the file is in.
    static inline const QString CaFileKey = QStringLiteral("CaFile");

    // How long a game server call may take before it ends as failed, unless the settings say otherwise.
    static constexpr int DefaultCallTimeoutMs = 10000;

    // Back to the built-in defaults (loopback servers, empty credentials).
    void Reset();
    // A missing file keeps the current values; a file that is not a JSON object is an error. A
    // relative CaFile in it names a file in the file's own folder.
    bool LoadFile(const QString& path);
    bool LoadJson(const QByteArray& json, QString* error = nullptr);
    void ApplyEnvironment();
    void Set(const QString& key, const QString& value);
    QString Get(const QString& key) const;
    static QStringList Keys();
    static QStringList EnvironmentNames(const QString& key);

    QString ServerAddress() const { return Get(ServerAddressKey); }
    QString AnnouncementHost() const { return Get(AnnouncementHostKey); }
    QString GameAnalyticsAppId() const { return Get(GameAnalyticsAppIdKey); }
    QString StoreClientId() const { return Get(StoreClientIdKey); }
    QString StoreAppId() const { return Get(StoreAppIdKey); }
    QString StoreWebPage() const { return Get(StoreWebPageKey); }
    QString RewardAdSlotId() const { return Get(RewardAdSlotIdKey); }
    QString OssEndpoint() const { return Get(OssEndpointKey); }
    QString OssBucket() const { return Get(OssBucketKey); }
    QString OssAccessKeyId() const { return Get(OssAccessKeyIdKey); }
    QString OssAccessKeySecret() const { return Get(OssAccessKeySecretKey); }
    int CallTimeoutMs() const { return GetInt(CallTimeoutMsKey, DefaultCallTimeoutMs); }
    int HttpTimeoutMs() const { return GetInt(HttpTimeoutMsKey, 10000); }
    QString CaFile() const { return Get(CaFileKey); }

    // The game server (HOST[:PORT], the port its game service listens on; the HTTP API is on the
    // port after it) and the announcement host (HOST[:PORT], 8898 unless named).
    static std::optional<HostPort> ParseServerAddress(const QString& text, QString* error = nullptr);
    static std::optional<HostPort> ParseAnnouncementHost(const QString& text, QString* error = nullptr);
    // Both addresses as now set parse; otherwise `error` names the setting and what is wrong.
    bool CheckAddresses(QString* error) const;

  private:
    BuildSettings();
    int GetInt(const QString& key, int fallback) const;

    QHash<QString, QString> m_Values;
};

#include "core/BuildSettings.h"

#include "engine/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

BuildSettings& BuildSettings::Instance()
{
    static BuildSettings settings;
    return settings;
}

BuildSettings::BuildSettings()
{
    Reset();
}

void BuildSettings::Reset()
{
    m_Values = {
        {ServerAddressKey, QStringLiteral("127.0.0.1")},
        {AnnouncementHostKey, QStringLiteral("127.0.0.1")},
        {GameAnalyticsAppIdKey, QString()},
        {StoreClientIdKey, QString()},
        {StoreAppIdKey, QString()},
        {StoreWebPageKey, QString()},
        {RewardAdSlotIdKey, QString()},
        {OssEndpointKey, QStringLiteral("http://127.0.0.1:8899")},
        {OssBucketKey, QStringLiteral("brindlecove")},
        {OssAccessKeyIdKey, QString()},
        {OssAccessKeySecretKey, QString()},
        {CallTimeoutMsKey, QString::number(DefaultCallTimeoutMs)},
        {HttpTimeoutMsKey, QStringLiteral("10000")},
        {CaFileKey, QString()},
    };
}

QStringList BuildSettings::Keys()
{
    return {ServerAddressKey,      AnnouncementHostKey, GameAnalyticsAppIdKey, StoreClientIdKey, StoreAppIdKey,
            StoreWebPageKey,       RewardAdSlotIdKey,   OssEndpointKey,        OssBucketKey,     OssAccessKeyIdKey,
            OssAccessKeySecretKey, CallTimeoutMsKey,    HttpTimeoutMsKey,      CaFileKey};
}

QStringList BuildSettings::EnvironmentNames(const QString& key)
{
    QString snake = key;
    // Puts an underscore between a lower-case letter or digit and the capital after it:
    // "CallTimeoutMs" becomes "Call_Timeout_Ms", then ZISHI_CALL_TIMEOUT_MS.
    snake.replace(QRegularExpression(QStringLiteral("([a-z0-9])([A-Z])")), QStringLiteral("\\1_\\2"));
    QStringList names{QStringLiteral("ZISHI_") + snake.toUpper()};
    if (key == ServerAddressKey)
        names.prepend(QStringLiteral("ZISHI_SERVER"));
    return names;
}

bool BuildSettings::LoadFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        Log::Info(QStringLiteral("Build settings '%1' not found, using the built-in values.").arg(path));
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Log::Error(QStringLiteral("Can not read build settings '%1': %2").arg(path, file.errorString()));
        return false;
    }
    QString error;
    const QString caFileBefore = CaFile();
    if (!LoadJson(file.readAll(), &error)) {
        Log::Error(QStringLiteral("Can not parse build settings '%1': %2").arg(path, error));
        return false;
    }
    // An authority the build ships sits beside the settings, wherever the package is installed.
    const QString caFile = CaFile();
    if (caFile != caFileBefore && !caFile.isEmpty() && QDir::isRelativePath(caFile))
        Set(CaFileKey, QFileInfo(path).dir().filePath(caFile));
    return true;
}

bool BuildSettings::LoadJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Covers broken JSON and valid JSON of another kind, such as an array, where the parser
    // reports no error and the message has to be supplied.
    if (!document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Only the name is logged, as the value might be a credential.
        if (!m_Values.contains(it.key())) {
            Log::Warning(QStringLiteral("Unknown build setting '%1' ignored.").arg(it.key()));
            continue;
        }
        const QJsonValue value = it.value();
        if (value.isString())
            m_Values[it.key()] = value.toString();
        else if (value.isDouble())
            m_Values[it.key()] = QString::number(qint64(value.toDouble()));
        else if (value.isBool())
            m_Values[it.key()] = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return true;
}

void BuildSettings::ApplyEnvironment()
{
    for (const QString& key : Keys()) {
        for (const QString& name : EnvironmentNames(key)) {
            const QByteArray name8 = name.toUtf8();
            // A variable that is set but empty still counts and replaces the value with empty
            // text.
            if (qEnvironmentVariableIsSet(name8.constData())) {
                m_Values[key] = qEnvironmentVariable(name8.constData());
                break;
            }
        }
    }
}

void BuildSettings::Set(const QString& key, const QString& value)
{
    // Unlike LoadJson, this accepts keys outside the known list.
    m_Values[key] = value;
}

QString BuildSettings::Get(const QString& key) const
{
    // An unknown key gives an empty string.
    return m_Values.value(key);
}

int BuildSettings::GetInt(const QString& key, int fallback) const
{
    bool ok = false;
    const int value = Get(key).toInt(&ok);
    // Zero, negative, non-numeric and overflowing texts all give the fallback: "0" or "abc" for a
    // timeout yields 10000.
    return ok && value > 0 ? value : fallback;
}

std::optional<HostPort> BuildSettings::ParseServerAddress(const QString& text, QString* error)
{
    std::optional<HostPort> address = HostPort::Parse(text, error);
    if (address && address->port == 65535) {
        if (error)
            *error = QStringLiteral("'%1': the game port can be at most 65534, the HTTP API takes the port after it.")
                         .arg(text);
        return std::nullopt;
    }
    return address;
}

std::optional<HostPort> BuildSettings::ParseAnnouncementHost(const QString& text, QString* error)
{
    return HostPort::Parse(text, error);
}

bool BuildSettings::CheckAddresses(QString* error) const
{
    QString why;
    if (!ParseServerAddress(ServerAddress(), &why)) {
        if (error)
            *error = QStringLiteral("Server address (%1): %2").arg(ServerAddressKey, why);
        return false;
    }
    if (!ParseAnnouncementHost(AnnouncementHost(), &why)) {
        if (error)
            *error = QStringLiteral("Announcement host (%1): %2").arg(AnnouncementHostKey, why);
        return false;
    }
    return true;
}

#include "app/BuiltinDataComponent.h"

#include "core/BuildSettings.h"
#include "core/GameEntry.h"
#include "engine/Log.h"
#include "framework/LocalizationComponent.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

// Resources of a static library are only linked in when asked for by name.
static void InitAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace {
std::optional<QString> ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}
} // namespace

BuiltinDataComponent::BuiltinDataComponent()
{
    InitAppResources();
    m_BuildInfoTextAsset = ReadText(QStringLiteral(":/app/builtin/BuildInfo.json"));
    m_DefaultDictionaryTextAsset = ReadText(QStringLiteral(":/app/builtin/DefaultDictionary.xml"));
    m_UpdateResourceFormTemplate = QUrl(QStringLiteral("qrc:/app/qml/UpdateResourceForm.qml"));
}

void BuiltinDataComponent::InitBuildInfo()
{
    if (!m_BuildInfoTextAsset || m_BuildInfoTextAsset->isEmpty()) {
        Log::Info(QStringLiteral("Build info can not be found or empty."));
        return;
    }
    m_BuildInfo = BuildInfo::FromJson(m_BuildInfoTextAsset->toUtf8());
    if (!m_BuildInfo) {
        Log::Warning(QStringLiteral("Parse build info failure."));
        return;
    }
    // Screens that show the version (the settings) read it where Qt keeps an application's version.
    QCoreApplication::setApplicationVersion(m_BuildInfo->GameVersion);
    // The version file lives on the announcement host, which is a build setting.
    const std::optional<HostPort> host =
        BuildSettings::ParseAnnouncementHost(BuildSettings::Instance().AnnouncementHost());
    if (!host)
        return;
    static const QRegularExpression loopback(QStringLiteral("^([a-z]+://)127\\.0\\.0\\.1(:[0-9]+)?"));
    QString& url = m_BuildInfo->CheckVersionUrl;
    const QRegularExpressionMatch match = loopback.match(url);
    if (!match.hasMatch())
        return;
    const QString port = host->port ? QStringLiteral(":%1").arg(*host->port) : match.captured(2);
    url.replace(0, match.capturedLength(), match.captured(1) + host->UrlHost() + port);
}

void BuiltinDataComponent::InitDefaultDictionary()
{
    if (!m_DefaultDictionaryTextAsset || m_DefaultDictionaryTextAsset->isEmpty()) {
        Log::Info(QStringLiteral("Default dictionary can not be found or empty."));
        return;
    }
    if (!GameEntry::Localization || !GameEntry::Localization->ParseData(*m_DefaultDictionaryTextAsset))
        Log::Warning(QStringLiteral("Parse default dictionary failure."));
}

/*
 * Holds the chosen language and a key-to-text table, and turns keys into display text. ReadData
 * loads an asset and passes its bytes through ParseData to the helper, which gets this component
 * by reference and can add entries with AddRawString; lookups then read the same table. A helper
 * must be set before any parsing. The markers for failed lookups come back as ordinary text, so a
 * caller that must know asks HasRawString first.
 */
#include "framework/LocalizationComponent.h"

#include <QLocale>

#include "engine/Log.h"
#include "framework/AssetDataReader.h"
#include "framework/CompositeFormat.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkEntry.h"
#include "framework/LoadDictionaryFailureEventArgs.h"
#include "framework/LoadDictionarySuccessEventArgs.h"

namespace fw {

LocalizationComponent::LocalizationComponent(QObject* parent) : FrameworkComponent(parent) {}

LocalizationComponent::~LocalizationComponent() = default;

// Only stores the value: no dictionary is reloaded and no event is fired, so entries of the
// previous language stay until they are removed.
void LocalizationComponent::SetLanguage(fw::Language language)
{
    m_Language = language;
}

fw::Language LocalizationComponent::SystemLanguage()
{
    const QLocale locale = QLocale::system();
    switch (locale.language()) {
    case QLocale::Chinese: {
        const auto territory = locale.territory();
        // Script or territory is enough on its own: a locale for Taiwan counts as traditional, and
        // one for Singapore without the traditional script falls through to simplified.
        if (locale.script() == QLocale::TraditionalChineseScript || territory == QLocale::Taiwan ||
            territory == QLocale::HongKong || territory == QLocale::Macao)
            return fw::Language::ChineseTraditional;
        return fw::Language::ChineseSimplified;
    }
    case QLocale::English:
        return fw::Language::English;
    case QLocale::Korean:
        return fw::Language::Korean;
    case QLocale::Japanese:
        return fw::Language::Japanese;
    case QLocale::French:
        return fw::Language::French;
    case QLocale::German:
        return fw::Language::German;
    case QLocale::Spanish:
        return fw::Language::Spanish;
    case QLocale::Portuguese:
        // Brazil and every other territory but Portugal share the plain Portuguese entry.
        return locale.territory() == QLocale::Portugal ? fw::Language::PortuguesePortugal : fw::Language::Portuguese;
    case QLocale::Italian:
        return fw::Language::Italian;
    case QLocale::Russian:
        return fw::Language::Russian;
    case QLocale::Vietnamese:
        return fw::Language::Vietnamese;
    case QLocale::Thai:
        return fw::Language::Thai;
    case QLocale::Indonesian:
        return fw::Language::Indonesian;
    case QLocale::Arabic:
        return fw::Language::Arabic;
    default:
        return fw::Language::Unspecified;
    }
}

void LocalizationComponent::SetHelper(std::unique_ptr<ILocalizationHelper> helper)
{
    m_Helper = std::move(helper);
}

EventComponent* LocalizationComponent::Events() const
{
    return m_Events ? m_Events : FrameworkEntry::Get<EventComponent>();
}

bool LocalizationComponent::ParseData(const QString& dictionaryString)
{
    if (!m_Helper) {
        Log::Error(QStringLiteral("Localization helper is invalid."));
        return false;
    }
    return m_Helper->ParseData(*this, dictionaryString);
}

void LocalizationComponent::ReadData(const QString& assetName, int priority, std::any userData)
{
    ReadAssetData<LoadDictionarySuccessEventArgs, LoadDictionaryFailureEventArgs>(
        this, QStringLiteral("Dictionary"), assetName, priority, std::move(userData),
        [](LocalizationComponent& localization, const QString&, const QByteArray& bytes, QString&) {
            return localization.ParseData(QString::fromUtf8(bytes));
        });
}

bool LocalizationComponent::AddRawString(const QString& key, const QString& value)
{
    // The first value for a key wins; replacing one takes RemoveRawString first.
    if (key.isEmpty() || m_Dictionary.contains(key))
        return false;
    m_Dictionary.insert(key, value);
    return true;
}

// The text is returned without formatting, so a raw "{0}" stays in it. A key stored with an empty
// value gives an empty string, not the marker.
QString LocalizationComponent::GetString(const QString& key) const
{
    const auto it = m_Dictionary.constFind(key);
    if (it == m_Dictionary.cend())
        return QStringLiteral("<NoKey>") + key;
    return *it;
}

QString LocalizationComponent::GetStringWithArgs(const QString& key, const QVariantList& args) const
{
    const auto it = m_Dictionary.constFind(key);
    if (it == m_Dictionary.cend())
        return QStringLiteral("<NoKey>") + key;
    bool ok = false;
    const QString text = CompositeFormat::Format(*it, args, &ok);
    if (!ok) {
        Log::Warning(QStringLiteral("Can not format string with key '%1' and %2 arguments.").arg(key).arg(args.size()));
        // With key Hp and text "{0}/{1}", a failed format shows "<Error>Hp,{0}/{1}".
        return QStringLiteral("<Error>") + key + u',' + *it;
    }
    return text;
}

} // namespace fw

#include "framework/ConfigComponent.h"

#include <QStringList>
#include <cmath>

#include "engine/Log.h"
#include "framework/AssetDataReader.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkEntry.h"
#include "framework/LoadConfigFailureEventArgs.h"
#include "framework/LoadConfigSuccessEventArgs.h"
#include "framework/TextRowReader.h"

namespace fw {

ConfigComponent::ConfigComponent(QObject* parent) : FrameworkComponent(parent) {}

ConfigComponent::~ConfigComponent() = default;

EventComponent* ConfigComponent::Events() const
{
    return m_Events ? m_Events : FrameworkEntry::Get<EventComponent>();
}

void ConfigComponent::ReadData(const QString& assetName, int priority, std::any userData)
{
    ReadAssetData<LoadConfigSuccessEventArgs, LoadConfigFailureEventArgs>(
        this, QStringLiteral("Config"), assetName, priority, std::move(userData),
        [](ConfigComponent& config, const QString&, const QByteArray& bytes, QString& error) {
            // ParseData clears m_LastError at its start, so the error handed back is empty after a
            // good parse.
            const bool ok = config.ParseData(QString::fromUtf8(bytes));
            error = config.LastError();
            return ok;
        });
}

bool ConfigComponent::ParseData(const QString& text)
{
    QHash<QString, QString> parsed;
    m_LastError.clear();
    for (const TextRowReader::Row& row : TextRowReader::Rows(text)) {
        const QStringList columns = TextRowReader::SplitColumns(row.text);
        QString error;
        if (columns.size() < 4)
            error = QStringLiteral("it has %1 columns, 4 are needed").arg(columns.size());
        else if (!columns[0].isEmpty())
            error = QStringLiteral("column 0 must be empty or a comment mark");
        else if (columns[1].isEmpty())
            error = QStringLiteral("the name is empty");
        else if (parsed.contains(columns[1]) || m_Values.contains(columns[1]))
            error = QStringLiteral("config '%1' is already defined").arg(columns[1]);
        if (!error.isEmpty()) {
            m_LastError = QStringLiteral("Can not parse config line %1: %2.").arg(row.line).arg(error);
            Log::Warning(m_LastError);
            return false;
        }
        parsed.insert(columns[1], columns[3]);
    }
    for (auto it = parsed.cbegin(); it != parsed.cend(); ++it)
        m_Values.insert(it.key(), it.value());
    return true;
}

bool ConfigComponent::AddConfig(const QString& name, const QString& value)
{
    // An existing name is refused, not replaced; to change a value, call RemoveConfig first.
    if (name.isEmpty() || m_Values.contains(name))
        return false;
    m_Values.insert(name, value);
    return true;
}

bool ConfigComponent::GetBool(const QString& name, bool defaultValue) const
{
    const auto it = m_Values.constFind(name);
    if (it == m_Values.cend())
        return defaultValue;
    // Compared untrimmed, with only case ignored: "TRUE" reads as true, while "1" gives the
    // default.
    if (it->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (it->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

int ConfigComponent::GetInt(const QString& name, int defaultValue) const
{
    const auto it = m_Values.constFind(name);
    if (it == m_Values.cend())
        return defaultValue;
    bool ok = false;
    // The whole trimmed string must be a decimal int: " 42 " gives 42, while "12.5" and
    // "3000000000" give the default.
    const int value = it->trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

float ConfigComponent::GetFloat(const QString& name, float defaultValue) const
{
    const auto it = m_Values.constFind(name);
    if (it == m_Values.cend())
        return defaultValue;
    bool ok = false;
    const float value = it->trimmed().toFloat(&ok);
    // toFloat accepts "nan" and "inf" as valid input, so isfinite is needed to keep them from
    // callers.
    return ok && std::isfinite(value) ? value : defaultValue;
}

QString ConfigComponent::GetString(const QString& name, const QString& defaultValue) const
{
    // A name stored with an empty value returns that empty string, not the default.
    return m_Values.value(name, defaultValue);
}

} // namespace fw

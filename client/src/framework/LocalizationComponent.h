#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <any>
#include <memory>
#include <type_traits>

#include "framework/FrameworkComponent.h"
#include "framework/ILocalizationHelper.h"
#include "framework/Language.h"

namespace fw {

class EventComponent;

// The current language and the dictionary of raw strings.
//
// A key that is not in the dictionary gives "<NoKey>" followed by the key, so a missing text is
// visible on screen instead of silently empty. A raw string that cannot be formatted with the
// given arguments gives "<Error>" + key + "," + raw string and logs a warning.
class LocalizationComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit LocalizationComponent(QObject* parent = nullptr);
    ~LocalizationComponent() override;

    QString Name() const override { return QStringLiteral("Localization"); }

    fw::Language Language() const { return m_Language; }
    void SetLanguage(fw::Language language);
    // The device's language, from the system locale.
    static fw::Language SystemLanguage();

    void SetHelper(std::unique_ptr<ILocalizationHelper> helper);
    ILocalizationHelper* Helper() const { return m_Helper.get(); }
    void SetEventComponent(EventComponent* events) { m_Events = events; }
    // The one set, else FrameworkEntry's; null when neither is there.
    EventComponent* Events() const;

    // Hands the text to the helper; false (error log) without one.
    bool ParseData(const QString& dictionaryString);
    // Reads the asset through AssetLoader as UTF-8 text, parses it and fires
    // LoadDictionarySuccessEventArgs or LoadDictionaryFailureEventArgs carrying `userData`.
    void ReadData(const QString& assetName, int priority, std::any userData = {});

    // False when the key is empty or already present.
    bool AddRawString(const QString& key, const QString& value);
    bool HasRawString(const QString& key) const { return m_Dictionary.contains(key); }
    // The unformatted value; empty when absent.
    QString GetRawString(const QString& key) const { return m_Dictionary.value(key); }
    bool RemoveRawString(const QString& key) { return m_Dictionary.remove(key) > 0; }
    void RemoveAllRawStrings() { m_Dictionary.clear(); }
    int DictionaryCount() const { return static_cast<int>(m_Dictionary.size()); }

    QString GetString(const QString& key) const;
    QString GetStringWithArgs(const QString& key, const QVariantList& args) const;
    template <class... A> QString GetString(const QString& key, A&&... args) const
    {
        return GetStringWithArgs(key, QVariantList{ToVariant(std::forward<A>(args))...});
    }

  private:
    template <class V> static QVariant ToVariant(V&& value)
    {
        using D = std::decay_t<V>;
        if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
            return QString::fromUtf8(value);
        else if constexpr (std::is_same_v<D, QVariant>)
            return value;
        else
            return QVariant::fromValue(std::forward<V>(value));
    }

    fw::Language m_Language = fw::Language::Unspecified;
    std::unique_ptr<ILocalizationHelper> m_Helper;
    EventComponent* m_Events = nullptr;
    QHash<QString, QString> m_Dictionary;
};

} // namespace fw

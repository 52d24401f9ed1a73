#include "app/XmlLocalizationHelper.h"

#include "engine/Log.h"
#include "framework/Language.h"

#include <QXmlStreamReader>

namespace {
// Stops the parse with a message for the log, as a reader error would.
struct ParseFailure
{
    QString message;
};
} // namespace

bool XmlLocalizationHelper::ParseData(fw::LocalizationComponent& localizationManager, const QString& dictionaryString)
{
    const QString currentLanguage = fw::LanguageName(localizationManager.Language());
    QXmlStreamReader xml(dictionaryString);
    // The whole document is read before anything is added, so a malformed one adds nothing; a key the
    // dictionary refuses stops the parse there and keeps the pairs added before it.
    QList<QPair<QString, QString>> pairs;
    try {
        if (!xml.readNextStartElement())
            throw ParseFailure{xml.hasError() ? xml.errorString()
                                              : QStringLiteral("The document has no root element.")};
        if (xml.name() != QStringLiteral("Dictionaries"))
            throw ParseFailure{QStringLiteral("The root element is '%1', not 'Dictionaries'.").arg(xml.name())};

        while (xml.readNextStartElement()) {
            if (xml.name() != QStringLiteral("Dictionary") ||
                xml.attributes().value(QStringLiteral("Language")) != currentLanguage) {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() != QStringLiteral("String")) {
                    xml.skipCurrentElement();
                    continue;
                }
                const QXmlStreamAttributes attributes = xml.attributes();
                if (!attributes.hasAttribute(QStringLiteral("Key")) ||
                    !attributes.hasAttribute(QStringLiteral("Value")))
                    throw ParseFailure{
                        QStringLiteral("Line %1: a String needs the attributes Key and Value.").arg(xml.lineNumber())};
                pairs.append({attributes.value(QStringLiteral("Key")).toString(),
                              attributes.value(QStringLiteral("Value")).toString()});
                xml.skipCurrentElement();
            }
        }
        // Trailing content after the root, and errors the element loop stopped on.
        while (!xml.atEnd() && !xml.hasError())
            xml.readNext();
        if (xml.hasError())
            throw ParseFailure{QStringLiteral("Line %1: %2").arg(xml.lineNumber()).arg(xml.errorString())};
    } catch (const ParseFailure& failure) {
        Log::Warning(QStringLiteral("Can not parse dictionary data with exception '%1'.").arg(failure.message));
        return false;
    }
    for (const auto& [key, value] : pairs) {
        if (!localizationManager.AddRawString(key, value)) {
            Log::Warning(
                QStringLiteral("Can not add raw string with key '%1' which may be invalid or duplicate.").arg(key));
            return false;
        }
    }
    return true;
}

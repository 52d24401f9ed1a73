/*
 * Maps Language values to their names and back through one table, so both directions agree. Both
 * functions scan it from the top, and what is not found ends as Unspecified.
 */
#include "framework/Language.h"

#include <array>
#include <utility>

namespace fw {

namespace {
// The size is written out: a further language needs a row here and 17 raised with it.
constexpr std::array<std::pair<Language, const char*>, 17> Names{{
    {Language::Unspecified, "Unspecified"},
    {Language::ChineseSimplified, "ChineseSimplified"},
    {Language::ChineseTraditional, "ChineseTraditional"},
    {Language::English, "English"},
    {Language::Korean, "Korean"},
    {Language::Japanese, "Japanese"},
    {Language::French, "French"},
    {Language::German, "German"},
    {Language::Spanish, "Spanish"},
    {Language::Portuguese, "Portuguese"},
    {Language::PortuguesePortugal, "PortuguesePortugal"},
    {Language::Italian, "Italian"},
    {Language::Russian, "Russian"},
    {Language::Vietnamese, "Vietnamese"},
    {Language::Thai, "Thai"},
    {Language::Indonesian, "Indonesian"},
    {Language::Arabic, "Arabic"},
}};
} // namespace

QString LanguageName(Language language)
{
    for (const auto& [l, name] : Names)
        if (l == language)
            return QString::fromLatin1(name);
    return QStringLiteral("Unspecified");
}

Language ParseLanguage(const QString& name)
{
    // Case counts: "english" gives Unspecified, "English" gives English.
    for (const auto& [l, n] : Names)
        if (name == QLatin1String(n))
            return l;
    return Language::Unspecified;
}

} // namespace fw

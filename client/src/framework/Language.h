#pragma once

#include <QString>

namespace fw {

enum class Language {
    Unspecified,
    ChineseSimplified,
    ChineseTraditional,
    English,
    Korean,
    Japanese,
    French,
    German,
    Spanish,
    Portuguese,
    PortuguesePortugal,
    Italian,
    Russian,
    Vietnamese,
    Thai,
    Indonesian,
    Arabic,
};

// "ChineseSimplified", "English", ... as dictionaries and asset folders name them.
QString LanguageName(Language language);
// The inverse of LanguageName (exact match); anything else is Unspecified.
Language ParseLanguage(const QString& name);

} // namespace fw

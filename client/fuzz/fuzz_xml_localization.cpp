#include <cstddef>
#include <cstdint>

#include "engine/Log.h"
#include "framework/Language.h"
#include "framework/LocalizationComponent.h"

// The dictionary reader belongs to the client's system library, which the fuzz build does not make;
// compiling it here instruments it too.
#include "app/XmlLocalizationHelper.cpp"

// The XML reader itself is not instrumented, so the fuzzer can not learn the markup on its own: the
// first byte picks the language and whether the rest is wrapped in the dictionary of that language,
// which puts the String handling within reach of mutated bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Log::SetEchoToStderr(false), true);
    (void)quiet;
    if (size == 0)
        return 0;
    fw::LocalizationComponent localization;
    localization.SetLanguage(data[0] % 2 ? fw::Language::ChineseSimplified : fw::Language::English);
    localization.SetHelper(std::make_unique<XmlLocalizationHelper>());
    const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text =
        data[0] & 2 ? QStringLiteral("<Dictionaries><Dictionary Language=\"%1\">%2</Dictionary></Dictionaries>")
                          .arg(fw::LanguageName(localization.Language()), body)
                    : body;
    if (localization.ParseData(text))
        localization.GetString(QStringLiteral("Key"), 1, QStringLiteral("x"));
    // A run that ends holding more memory than it began with sends the leak checker over the
    // whole heap; the log's history of warnings would do that on every rejected document.
    Log::ClearHistory();
    return 0;
}

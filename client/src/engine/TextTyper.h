#pragma once

#include <QString>
#include <functional>

#include "engine/Routine.h"

namespace engine {

// Types a text into an element over time, the way a message panel writes itself out.
class TextTyper
{
  public:
    // After t seconds the first ceil(n * t / duration) characters are shown, n being the visible
    // length. With rich text, tags (<b>, </color>, <br/>) never split and do not count, and an entity
    // such as &amp; counts as one character; tags right after the last shown character come along,
    // so a closing tag appears with its last letter. Surrogate pairs never split. Ends with exactly
    // `fullText`; setText is only called when the shown text changes.
    static Routine Type(std::function<void(const QString&)> setText, QString fullText, float duration,
                        bool richText = true);

    // The text shown after `visibleCount` characters, by the rules above.
    static QString Prefix(const QString& fullText, int visibleCount, bool richText);
    static int VisibleLength(const QString& fullText, bool richText);
};

} // namespace engine

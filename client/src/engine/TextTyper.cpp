#include "engine/TextTyper.h"

#include <cmath>

namespace engine {

namespace {

// Length of the unit starting at `i` and whether it shows as a character: a tag is invisible,
// an entity or a surrogate pair is one character.
qsizetype UnitAt(const QString& text, qsizetype i, bool richText, bool* visible)
{
    *visible = true;
    const QChar c = text[i];
    if (richText && c == QLatin1Char('<')) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
        if (close > i) {
            *visible = false;
            return close - i + 1;
        }
    }
    if (richText && c == QLatin1Char('&')) {
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        // Short and free of spaces, so a lone '&' in prose is still a plain character.
        if (semi > i + 1 && semi - i <= 10) {
            bool entity = true;
            for (qsizetype k = i + 1; k < semi; ++k)
                entity = entity && (text[k].isLetterOrNumber() || text[k] == QLatin1Char('#'));
            if (entity)
                return semi - i + 1;
        }
    }
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return 2;
    return 1;
}

} // namespace

int TextTyper::VisibleLength(const QString& fullText, bool richText)
{
    int count = 0;
    bool visible = false;
    for (qsizetype i = 0; i < fullText.size();) {
        i += UnitAt(fullText, i, richText, &visible);
        count += visible ? 1 : 0;
    }
    return count;
}

QString TextTyper::Prefix(const QString& fullText, int visibleCount, bool richText)
{
    // Tags before the first character stay hidden until that character shows.
    if (visibleCount <= 0)
        return QString();
    int shown = 0;
    qsizetype i = 0;
    bool visible = false;
    while (i < fullText.size()) {
        const qsizetype len = UnitAt(fullText, i, richText, &visible);
        if (visible) {
            if (shown == visibleCount)
                break;
            ++shown;
        }
        i += len;
    }
    return fullText.left(i);
}

Routine TextTyper::Type(std::function<void(const QString&)> setText, QString fullText, float duration, bool richText)
{
    const int total = VisibleLength(fullText, richText);
    return Routine([setText = std::move(setText), fullText = std::move(fullText), duration, richText, total,
                    elapsed = 0.0f, shown = -1](float dt) mutable {
        elapsed += dt;
        if (duration <= 0.0f || elapsed >= duration) {
            if (setText && shown != total)
                setText(fullText);
            return true;
        }
        // The epsilon keeps float noise in summed frame times from showing a character early.
        const int count = static_cast<int>(std::ceil(static_cast<double>(total) * elapsed / duration - 1e-4));
        if (count != shown) {
            shown = count;
            if (setText)
                setText(Prefix(fullText, count, richText));
        }
        return false;
    });
}

} // namespace engine

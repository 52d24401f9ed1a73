/*
 * Reads and writes a QML item's properties by name through a weak pointer that turns null when the
 * item is destroyed. The accessors check that pointer first and fall back to an empty value or do
 * nothing. VisibleCharacterCount changes nothing in the item: it repeats the item's layout with
 * QTextLayout, using the same font, width and wrap mode, and counts the characters that fit.
 */
#include "engine/TextElement.h"

#include <QTextLayout>
#include <QTextOption>
#include <QVariant>

namespace engine {

QString TextElement::Text() const
{
    return m_Item ? m_Item->property("text").toString() : QString();
}

void TextElement::SetText(const QString& text)
{
    if (m_Item)
        m_Item->setProperty("text", text);
}

QFont TextElement::Font() const
{
    return m_Item ? m_Item->property("font").value<QFont>() : QFont();
}

void TextElement::SetFont(const QFont& font)
{
    if (m_Item)
        m_Item->setProperty("font", font);
}

void TextElement::SetColor(const QColor& color)
{
    if (m_Item)
        m_Item->setProperty("color", color);
}

float TextElement::Width() const
{
    return m_Item ? static_cast<float>(m_Item->width()) : 0.0f;
}

float TextElement::Height() const
{
    return m_Item ? static_cast<float>(m_Item->height()) : 0.0f;
}

void TextElement::SetVisible(bool visible)
{
    if (m_Item)
        m_Item->setVisible(visible);
}

int TextElement::VisibleCharacterCount(const QString& value) const
{
    const qreal width = m_Item ? m_Item->width() : 0.0;
    if (width <= 0.0 || value.isEmpty())
        return static_cast<int>(value.size());
    // A null item got width 0 above and has already returned, so m_Item can be used unchecked from
    // here on.
    const qreal height = m_Item->height();

    // Text.wrapMode values: NoWrap 0, WordWrap 1, WrapAnywhere 3, Wrap 4.
    const int wrap = m_Item->property("wrapMode").isValid() ? m_Item->property("wrapMode").toInt() : 0;
    QTextOption option;
    switch (wrap) {
    case 1:
        option.setWrapMode(QTextOption::WordWrap);
        break;
    case 3:
        option.setWrapMode(QTextOption::WrapAnywhere);
        break;
    case 4:
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        break;
    default:
        option.setWrapMode(QTextOption::NoWrap);
        break;
    }
    const QVariant maxLinesValue = m_Item->property("maximumLineCount");
    // 0 stands for no line limit, which also covers items without the property.
    const int maxLines = maxLinesValue.isValid() ? maxLinesValue.toInt() : 0;

    QTextLayout layout(value, Font());
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    int lines = 0;
    qreal y = 0.0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the height and text length are read, because it decides
        // where the line breaks.
        line.setLineWidth(width);
        // The first line always counts, so a too-short element still shows something.
        if (lines > 0 && ((height > 0.0 && y + line.height() > height + 0.5) || (maxLines > 0 && lines >= maxLines)))
            break;
        y += line.height();
        ++lines;
        // Without wrapping the line runs past the width, so its characters are counted one at a
        // time until the next one's right edge passes the width.
        if (option.wrapMode() == QTextOption::NoWrap) {
            int fit = 0;
            while (fit < line.textLength() && line.cursorToX(line.textStart() + fit + 1) <= width + 0.5)
                ++fit;
            count += fit;
            break;
        }
        count += line.textLength();
    }
    layout.endLayout();
    // Never end between the halves of a surrogate pair, so a cut never leaves half an emoji.
    if (count > 0 && count < value.size() && value[count - 1].isHighSurrogate())
        --count;
    return count;
}

} // namespace engine

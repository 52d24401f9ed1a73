/*
 * Reads and writes a text input through property names, so one handle serves several item types
 * without knowing their classes. The QPointer turns null when the item is destroyed; from then on
 * getters return an empty string or false, and setters do nothing.
 */
#include "engine/InputElement.h"

#include <QVariant>

#include "engine/SignalRelay.h"

namespace engine {

QString InputElement::Text() const
{
    return m_Item ? m_Item->property("text").toString() : QString();
}

void InputElement::SetText(const QString& text)
{
    if (m_Item)
        m_Item->setProperty("text", text);
}

bool InputElement::IsReadOnly() const
{
    return m_Item && m_Item->property("readOnly").toBool();
}

void InputElement::SetReadOnly(bool readOnly)
{
    if (m_Item)
        m_Item->setProperty("readOnly", readOnly);
}

void InputElement::SetFont(const QFont& font)
{
    if (m_Item)
        m_Item->setProperty("font", font);
}

QString InputElement::Placeholder() const
{
    return m_Item ? m_Item->property("placeholderText").toString() : QString();
}

void InputElement::SetPlaceholder(const QString& text)
{
    if (m_Item)
        m_Item->setProperty("placeholderText", text);
}

void InputElement::OnChanged(std::function<void()> action)
{
    // The signal is chosen by its signature as text, so a misspelling is not caught at compile
    // time.
    if (m_Item)
        SignalRelay::Connect(m_Item.data(), "textChanged()", std::move(action));
}

void InputElement::OnAccepted(std::function<void()> action)
{
    if (m_Item)
        SignalRelay::Connect(m_Item.data(), "accepted()", std::move(action));
}

} // namespace engine

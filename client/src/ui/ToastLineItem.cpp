#include "ui/ToastLineItem.h"

#include "engine/NodePath.h"
#include "ui/Property.h"

#include <QQuickItem>
#include <algorithm>

namespace {

constexpr float Phase = 0.5f;
constexpr float FirstRise = 50;
constexpr float SecondRise = 100;

float Lerp(float from, float to, float t)
{
    return from + (to - from) * std::clamp(t, 0.0f, 1.0f);
}

bool HasRise(const QQuickItem* line)
{
    return line->metaObject()->indexOfProperty("rise") >= 0;
}

} // namespace

ToastLineItem::ToastLineItem(QQuickItem* line) : m_Line(line)
{
    if (!line)
        return;
    // The text goes to a child found as "Text", or to the line itself when it has a text property
    // of its own.
    m_Text = engine::NodePath::Find(line, QStringLiteral("Text"));
    if (!m_Text && line->metaObject()->indexOfProperty("text") >= 0)
        m_Text = line;
    m_StartOpacity = float(line->opacity());
    m_StartRise = HasRise(line) ? line->property("rise").toFloat() : 0.0f;
    m_BaseY = float(line->y()) + m_StartRise;
}

ToastLineItem::~ToastLineItem() = default;

void ToastLineItem::SetText(const QString& text)
{
    ui::SetProperty(m_Text, "text", text);
}

QString ToastLineItem::Text() const
{
    return m_Text ? m_Text->property("text").toString() : QString();
}

float ToastLineItem::Rise() const
{
    if (!m_Line)
        return 0;
    return HasRise(m_Line) ? m_Line->property("rise").toFloat() : m_BaseY - float(m_Line->y());
}

void ToastLineItem::SetRise(float rise)
{
    if (!m_Line)
        return;
    // A template with a rise property places itself; otherwise y is moved, and since y grows
    // downward a base of 400 with rise 50 gives 350.
    if (HasRise(m_Line))
        m_Line->setProperty("rise", rise);
    else
        m_Line->setY(m_BaseY - rise);
}

bool ToastLineItem::Advance(float elapse)
{
    if (!m_Line)
        return false;
    m_Elapsed += elapse;
    if (m_Elapsed >= Duration)
        return false;
    // From a start of opacity 0 and rise 0, 0.25 s gives 0.5 and 25; 0.75 s gives 0.5 again, now
    // fading out, and 75.
    if (m_Elapsed < Phase) {
        m_Line->setOpacity(Lerp(m_StartOpacity, 1, m_Elapsed / Phase));
        SetRise(Lerp(m_StartRise, FirstRise, m_Elapsed / Phase));
    } else {
        m_Line->setOpacity(Lerp(1, 0, (m_Elapsed - Phase) / Phase));
        SetRise(Lerp(FirstRise, SecondRise, (m_Elapsed - Phase) / Phase));
    }
    return true;
}

#pragma once

#include <QPointer>
#include <QString>
#include <functional>

class QQuickItem;

// One toast on screen: a copy of the template line. Its motion is in the toast layer's own terms,
// `rise` units above the layer's centre, so 50 and 100 are toward the top of the screen.
class ToastLineItem
{
public:
    static constexpr float Duration = 1.0f;

    explicit ToastLineItem(QQuickItem* line);
    ~ToastLineItem();

    QQuickItem* Item() const { return m_Line; }
    void SetText(const QString& text);
    QString Text() const;
    // Advances the rise-and-fade sequence; returns false once the line has lived its second.
    bool Advance(float elapse);
    float Elapsed() const { return m_Elapsed; }

private:
    QPointer<QQuickItem> m_Line;
    QPointer<QQuickItem> m_Text;
    float m_Elapsed = 0;
    float m_StartOpacity = 0;
    float m_StartRise = 0;
    float m_MidOpacity = 1;
    float m_MidRise = 50;
};

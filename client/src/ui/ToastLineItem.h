#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include <QQuickItem>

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
    // Units above the layer's centre (toward the top of the screen).
    float Rise() const;

  private:
    void SetRise(float rise);

    QPointer<QQuickItem> m_Line;
    QPointer<QQuickItem> m_Text;
    float m_Elapsed = 0;
    float m_StartOpacity = 0;
    float m_StartRise = 0;
    float m_BaseY = 0;
};

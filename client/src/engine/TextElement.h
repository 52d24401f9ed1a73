#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace engine {

// A handle on any item with a `text` property (Text, Label, a Button's label...). Every operation
// on an invalid handle is a no-op returning empty values, so a form that failed to find an element
// has already logged it and does not crash later.
class TextElement
{
  public:
    TextElement() = default;
    explicit TextElement(QQuickItem* item) : m_Item(item) {}

    bool IsValid() const { return !m_Item.isNull(); }
    QQuickItem* Item() const { return m_Item.data(); }

    QString Text() const;
    void SetText(const QString& text);
    QFont Font() const;
    void SetFont(const QFont& font);
    void SetColor(const QColor& color);
    float Width() const;
    float Height() const;
    void SetVisible(bool visible);

    // How many leading characters of `value` fit the element's rectangle when laid out with its
    // font and wrap mode; the whole length when the element has no size yet.
    int VisibleCharacterCount(const QString& value) const;

  private:
    QPointer<QQuickItem> m_Item;
};

} // namespace engine

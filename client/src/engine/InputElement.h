#pragma once

#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <functional>

namespace engine {

// A handle on a text input (TextField, TextInput, TextArea). Invalid handles do nothing.
class InputElement
{
  public:
    InputElement() = default;
    explicit InputElement(QQuickItem* item) : m_Item(item) {}

    bool IsValid() const { return !m_Item.isNull(); }
    QQuickItem* Item() const { return m_Item.data(); }

    QString Text() const;
    void SetText(const QString& text);
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly);
    void SetFont(const QFont& font);
    QString Placeholder() const;
    void SetPlaceholder(const QString& text);

    // Runs on every change of the text, typed or set. The hook lives as long as the item.
    void OnChanged(std::function<void()> action);
    // Runs when the player confirms the input (Enter / the keyboard's done key).
    void OnAccepted(std::function<void()> action);

  private:
    QPointer<QQuickItem> m_Item;
};

} // namespace engine

#include "ui/UGuiComponent.h"

QString UGuiComponent::HostName() const
{
    return m_Root ? m_Root->objectName() : QStringLiteral("(detached component)");
}

void UGuiComponent::Attach(QQuickItem* item)
{
    m_Root = item;
    LocalizeTexts(item);
    ResolveElements();
    StartListening();
    OnAttached();
}

#include "ui/UGuiComponent.h"

UGuiComponent::UGuiComponent(QQuickItem* item)
{
    if (item)
        Attach(item);
}

void UGuiComponent::Attach(QQuickItem* item)
{
    m_Root = item;
    LocalizeTexts(item);
}

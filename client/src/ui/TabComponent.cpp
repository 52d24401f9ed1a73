#include "ui/TabComponent.h"

#include "ui/Dispatch.h"

void TabComponent::SetShown(bool shown)
{
    QQuickItem* root = Root();
    if (!root)
        return;
    root->setVisible(shown);
    if (!shown)
        return;
    const QByteArray name = HostName().toUtf8();
    Dispatch::Start((name + ".OnBecameVisible").constData(), [this] { return OnBecameVisible(); });
    if (!m_Started) {
        m_Started = true;
        Dispatch::Run((name + ".OnStart").constData(), [this] { OnStart(); });
    }
}

bool TabComponent::IsShown() const
{
    return Root() && Root()->isVisible();
}

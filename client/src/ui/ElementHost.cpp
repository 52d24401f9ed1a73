/*
 * Links a host with the elements declared as its members and marks each of its openings. Elements
 * register themselves, ResolveElements then looks them up under the root and gathers the errors.
 * An Opening stores the value of a shared counter, and NextOpening raises that counter, so work
 * awaited for an earlier opening finds itself out of date.
 */
#include "ui/ElementHost.h"

#include "engine/Log.h"
#include "engine/NodePath.h"
#include "ui/Elements.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace ui {

QString TypeName(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // A name that can not be demangled is returned as it is. The demangled buffer comes from
    // malloc, hence the free, which accepts null.
    QString result = QString::fromUtf8(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

ElementHost::~ElementHost()
{
    // Elements still listed here outlive the host; without this their destructors would unregister
    // from a destroyed object.
    for (ElementBase* element : m_Elements)
        element->m_Host = nullptr;
}

QString ElementHost::HostName() const
{
    QQuickItem* root = RootItem();
    return root ? root->objectName() : QStringLiteral("(no root)");
}

QQuickItem* ElementHost::Find(const QString& path) const
{
    QQuickItem* item = engine::NodePath::Find(RootItem(), path);
    if (!item)
        Log::Error(QStringLiteral("UI form '%1' has no element '%2'.").arg(HostName(), path));
    return item;
}

bool ElementHost::Opening::IsCurrent() const
{
    // The lock fails once the host is gone, and also for a default Opening. A mark taken at 0 is
    // stale as soon as the counter reads 1.
    const std::shared_ptr<const int> state = m_State.lock();
    return state && *state == m_Serial;
}

void ElementHost::Opening::Check() const
{
    if (!IsCurrent())
        throw OpeningEnded();
}

ElementHost::Opening ElementHost::CurrentOpening() const
{
    Opening opening;
    opening.m_State = m_Opening;
    opening.m_Serial = *m_Opening;
    return opening;
}

void ElementHost::NextOpening()
{
    ++*m_Opening;
    // Work of the earlier opening can not hold this one's submit guard.
    m_Submit = std::make_shared<SubmitState>();
}

bool ElementHost::BeginSubmit()
{
    if (m_Submit->busy || !AcceptsSubmit())
        return false;
    // The caller that got true must clear the flag through SubmitFlag(), or later submits of this
    // opening are refused.
    m_Submit->busy = true;
    return true;
}

void ElementHost::ResolveElements()
{
    // Part errors are dropped here as well, so AddPartErrors has to follow this call.
    m_ElementErrors.clear();
    QQuickItem* root = RootItem();
    for (ElementBase* element : m_Elements) {
        const QString error = element->Resolve(root);
        if (error.isEmpty())
            continue;
        m_ElementErrors << QStringLiteral("%1: %2").arg(element->Path(), error);
        Log::Error(QStringLiteral("UI form '%1': element '%2' %3.").arg(HostName(), element->Path(), error));
    }
}

void ElementHost::AddPartErrors(const ElementHost& part)
{
    for (const QString& error : part.ElementErrors())
        m_ElementErrors << part.HostName() + QStringLiteral("/") + error;
}

void ElementHost::Unregister(ElementBase* element)
{
    m_Elements.erase(std::remove(m_Elements.begin(), m_Elements.end(), element), m_Elements.end());
}

} // namespace ui

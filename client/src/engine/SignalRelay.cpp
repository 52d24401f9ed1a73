/*
 * Binds a signal known only by its name at run time to a std::function. Connect looks the signal
 * up in the sender's meta-object, then creates a relay owned by the sender whose Fire slot runs
 * the action.
 */
#include "engine/SignalRelay.h"

#include <QMetaMethod>

#include "engine/Log.h"

namespace engine {

SignalRelay::SignalRelay(QObject* sender, std::function<void()> action) : QObject(sender), m_Action(std::move(action))
{
}

SignalRelay* SignalRelay::Connect(QObject* sender, const char* signal, std::function<void()> action)
{
    if (!sender)
        return nullptr;
    const QMetaObject* meta = sender->metaObject();
    const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signal).constData());
    if (index < 0) {
        Log::Error(
            QStringLiteral("Object '%1' has no signal %2.").arg(sender->objectName(), QString::fromLatin1(signal)));
        return nullptr;
    }
    auto* relay = new SignalRelay(sender, std::move(action));
    const int slot = relay->metaObject()->indexOfSlot("Fire()");
    // Both ends are given as QMetaMethod because the signal is not known at compile time; Fire
    // takes no parameters, so it fits signals with any argument list.
    QObject::connect(sender, meta->method(index), relay, relay->metaObject()->method(slot));
    return relay;
}

void SignalRelay::Fire()
{
    if (m_Action)
        m_Action();
}

} // namespace engine

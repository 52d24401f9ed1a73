#include "ui/InputHold.h"

#include "engine/Log.h"
#include "framework/AssetLoader.h"

#include <QEvent>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
const QString MarkAsset = QStringLiteral("Assets/GameMain/UI/Common/BusyMark.qml");
} // namespace

InputHold& InputHold::Instance()
{
    static InputHold* hold = new InputHold();
    return *hold;
}

InputHold::InputHold()
{
    m_MarkDelay.setSingleShot(true);
    // A coarse timer may fire a little early, and the mark is for waits past the delay only.
    m_MarkDelay.setTimerType(Qt::PreciseTimer);
    m_MarkDelay.setInterval(BusyMarkDelayMs);
    connect(&m_MarkDelay, &QTimer::timeout, this, [this] { ShowMark(true); });
}

InputHold::Token::Token() : m_Held(true)
{
    Instance().Take();
}

InputHold::Token::~Token()
{
    if (m_Held)
        Instance().Give();
}

void InputHold::Attach(QQuickWindow* window, QQmlEngine* engine)
{
    if (m_Window)
        m_Window->removeEventFilter(this);
    if (m_Mark)
        delete m_Mark.data();
    m_Window = window;
    m_Engine = engine;
    m_MouseDown = m_TouchDown = false;
    if (m_Window)
        m_Window->installEventFilter(this);
}

void InputHold::Take()
{
    if (m_Count++ > 0 || m_Releasing) {
        // Still the same hold: it was about to end, and the next call came first.
        m_Releasing = false;
        return;
    }
    m_MarkDelay.start();
}

void InputHold::Give()
{
    if (m_Count <= 0 || --m_Count > 0)
        return;
    // Awaiting one call after another gives the hold back and takes it again within one pass of code;
    // only a hold still ended when control is back in the event loop is over.
    m_Releasing = true;
    QMetaObject::invokeMethod(this, &InputHold::FinishRelease, Qt::QueuedConnection);
}

void InputHold::FinishRelease()
{
    if (!m_Releasing || m_Count > 0)
        return;
    m_Releasing = false;
    m_MarkDelay.stop();
    ShowMark(false);
    emit Released();
}

bool InputHold::IsMarkShown() const
{
    return m_Mark && m_Mark->isVisible();
}

void InputHold::ShowMark(bool shown)
{
    if (shown && !m_Mark && m_Window && m_Engine) {
        fw::IAssetLoader* loader = fw::AssetLoader::Get();
        const QString path = loader ? loader->ResolvePath(MarkAsset) : MarkAsset;
        QQmlComponent component(m_Engine, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()),
                                QQmlComponent::PreferSynchronous);
        auto* mark = qobject_cast<QQuickItem*>(component.create());
        if (!mark) {
            Log::Warning(QStringLiteral("The busy mark '%1' does not load: %2").arg(path, component.errorString()));
            // Once is enough to say so; the hold works without its mark.
            m_Engine = nullptr;
            return;
        }
        QQmlEngine::setObjectOwnership(mark, QQmlEngine::CppOwnership);
        mark->setObjectName(QStringLiteral("BusyMark"));
        mark->setParent(m_Window->contentItem());
        mark->setParentItem(m_Window->contentItem());
        mark->setZ(100);
        m_Mark = mark;
    }
    if (m_Mark)
        m_Mark->setVisible(shown);
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_Window)
        return false;
    const bool held = IsHeld();
    bool keep = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        keep = held;
        if (!keep)
            m_MouseDown = true;
        break;
    case QEvent::MouseMove:
        keep = held && !m_MouseDown;
        break;
    case QEvent::MouseButtonRelease:
        keep = !m_MouseDown && held;
        m_MouseDown = false;
        break;
    case QEvent::TouchBegin:
        keep = held;
        m_TouchDown = !keep;
        break;
    case QEvent::TouchUpdate:
        keep = held && !m_TouchDown;
        break;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        keep = held && !m_TouchDown;
        m_TouchDown = false;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
        keep = held;
        break;
    default:
        break;
    }
    if (keep)
        ++m_HeldEvents;
    return keep;
}

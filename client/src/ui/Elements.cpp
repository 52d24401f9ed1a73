#include "ui/Elements.h"

#include "engine/ImageItem.h"
#include "engine/NodePath.h"
#include "engine/SignalRelay.h"
#include "ui/CommonButton.h"
#include "ui/UIExtension.h"

#include <QVariant>

namespace ui {

namespace {

bool HasProperty(const QObject* object, const char* name)
{
    // Asks the meta-object, so a dynamic property added by setProperty does not count.
    return object->metaObject()->indexOfProperty(name) >= 0;
}

bool IsTextInput(const QObject* item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// "QQuickText" reads as "Text" in a log line: the type an author wrote in the layout.
QString AuthoredTypeName(const QObject* item)
{
    QString name = QString::fromUtf8(item->metaObject()->className());
    // QML appends a generated suffix to the class name: "Card_QMLTYPE_4" becomes "Card", and
    // "QQuickText_QML_7" becomes "Text" once the prefix below is gone too.
    const int suffix = name.indexOf(QLatin1String("_QML"));
    if (suffix > 0)
        name.truncate(suffix);
    if (name.startsWith(QLatin1String("QQuick")))
        name.remove(0, 6);
    return name;
}

} // namespace

ElementBase::ElementBase(ElementHost* host, QString path) : m_Host(host), m_Path(std::move(path))
{
    if (m_Host)
        m_Host->Register(this);
}

ElementBase::~ElementBase()
{
    if (m_Host)
        m_Host->Unregister(this);
}

QString ElementBase::Resolve(QQuickItem* root)
{
    // Emptied first, so a failed lookup does not leave the handle on the item of an earlier
    // resolve.
    m_Item = nullptr;
    QQuickItem* item = engine::NodePath::Find(root, m_Path);
    if (!item)
        return QStringLiteral("is missing");
    if (!Accepts(item))
        return QStringLiteral("is a %1, wanted a %2").arg(AuthoredTypeName(item), QString::fromUtf8(WantedType()));
    // Stored before OnResolved, because the overrides read it through Item().
    m_Item = item;
    OnResolved();
    return {};
}

void ElementBase::ReportPartErrors(const ElementHost& part) const
{
    if (m_Host)
        m_Host->AddPartErrors(part);
}

void ElementBase::SetVisible(bool visible) const
{
    if (m_Item)
        m_Item->setVisible(visible);
}

bool ElementBase::IsVisible() const
{
    return m_Item && m_Item->isVisible();
}

bool Label::Accepts(QQuickItem* item) const
{
    // Text inputs also have a "text" property, so that property alone would let them pass as
    // labels.
    return HasProperty(item, "text") && !IsTextInput(item) && !qobject_cast<CommonButton*>(item);
}

void Label::OnResolved()
{
    // Assigns only the TextElement base; the path, the host link and the item in ElementBase stay
    // untouched.
    static_cast<engine::TextElement&>(*this) = engine::TextElement(ElementBase::Item());
}

void Label::SetTextWithEllipsis(const QString& value) const
{
    UIExtension::SetTextWithEllipsis(ElementBase::Item(), value);
}

bool Input::Accepts(QQuickItem* item) const
{
    return IsTextInput(item);
}

void Input::OnResolved()
{
    static_cast<engine::InputElement&>(*this) = engine::InputElement(ElementBase::Item());
}

bool Image::Accepts(QQuickItem* item) const
{
    return qobject_cast<engine::ImageItem*>(item) || HasProperty(item, "source");
}

void Image::OnResolved()
{
    static_cast<engine::ImageElement&>(*this) = engine::ImageElement(ElementBase::Item());
}

CommonButton* Button::Get() const
{
    return qobject_cast<CommonButton*>(Item());
}

CommonButton* Button::operator->() const
{
    return Get();
}

bool Button::Accepts(QQuickItem* item) const
{
    return qobject_cast<CommonButton*>(item) != nullptr;
}

void Button::OnResolved()
{
    Get()->AddOnClickListener([weak = std::weak_ptr<State>(m_State)] {
        // The local shared_ptr keeps the callback alive while it runs, even if the handler
        // destroys this Button.
        const std::shared_ptr<State> state = weak.lock();
        if (state && state->interactable && state->onClick)
            state->onClick();
    });
}

void Button::SetLabel(const QString& text) const
{
    if (QQuickItem* label = engine::NodePath::Find(Item(), QStringLiteral("Label")))
        label->setProperty("text", text);
}

QString Button::Label() const
{
    QQuickItem* label = engine::NodePath::Find(Item(), QStringLiteral("Label"));
    return label ? label->property("text").toString() : QString();
}

void Button::SetInteractable(bool on) const
{
    // Only the flag read by the listener and by Tap changes; the item itself is not told.
    m_State->interactable = on;
}

void Button::SetAvailable(bool available) const
{
    if (CommonButton* button = Get())
        button->SetAvailable(available);
}

void Button::Tap() const
{
    // Calls the callback directly, so it works without a resolved item and runs no other click
    // listener of the button.
    if (m_State->interactable && m_State->onClick)
        m_State->onClick();
}

bool Dropdown::Accepts(QQuickItem* item) const
{
    return item->inherits("QQuickComboBox");
}

void Dropdown::OnResolved()
{
    engine::SignalRelay::Connect(
        Item(), "currentIndexChanged()",
        [weak = std::weak_ptr<std::function<void(int)>>(m_OnChanged), item = QPointer<QQuickItem>(Item())] {
            // The index is read when the signal arrives. Both the callback and the item are
            // checked, since either may be gone by then.
            const auto action = weak.lock();
            if (action && *action && item)
                (*action)(item->property("currentIndex").toInt());
        });
}

// Replaces the function inside the shared object, not the pointer, so a connection made earlier
// picks up the new action. It may be called before or after the element resolves.
void Dropdown::OnValueChanged(std::function<void(int)> action)
{
    *m_OnChanged = std::move(action);
}

void Dropdown::SetOptions(const QStringList& options) const
{
    if (QQuickItem* item = Item())
        item->setProperty("model", options);
}

QStringList Dropdown::Options() const
{
    QQuickItem* item = Item();
    return item ? item->property("model").toStringList() : QStringList();
}

int Dropdown::Value() const
{
    QQuickItem* item = Item();
    // An unresolved element gives -1, which is also what a ComboBox reports when nothing is
    // selected.
    return item ? item->property("currentIndex").toInt() : -1;
}

// A changed index emits the same signal as a player's choice, so the OnValueChanged action runs
// from within this call.
void Dropdown::SetValue(int index) const
{
    if (QQuickItem* item = Item())
        item->setProperty("currentIndex", index);
}

} // namespace ui

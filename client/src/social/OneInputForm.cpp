#include "social/OneInputForm.h"

#include "ui/Dispatch.h"

#include <QQmlProperty>
#include <QRegularExpressionValidator>

void OneInputForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    // Enter on the keyboard confirms as the button does, through the same guard.
    input.OnAccepted([this] { button.Tap(); });
}

void OneInputForm::OnOpen(const OneInputController& opening)
{
    controller = opening;
    // Whatever was typed for the previous opening is not this one's: a gift meant for one player
    // must not be offered to the next.
    input.SetText(QString());
    input.SetPlaceholder(QString());
    SetContentType(ContentType::Standard);
    txtTitle.SetText(controller.Title);
    txtHint.SetText(controller.Hint);
    txtLabel.SetText(controller.Label);
    if (controller.OnInit)
        Dispatch::Run("OneInputForm.OnInit", [this] { controller.OnInit(*this); });
    if (QQuickItem* field = input.Item())
        field->forceActiveFocus();
}

void OneInputForm::SetContentType(ContentType type)
{
    QQuickItem* field = input.Item();
    if (!field)
        return;
    if (type == ContentType::DecimalNumber && !m_DecimalValidator) {
        // Digits, the group commas and one decimal point: what the money check reads.
        m_DecimalValidator =
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*([.][0-9]*)?")), field);
    }
    QValidator* validator = type == ContentType::DecimalNumber ? m_DecimalValidator.data() : nullptr;
    QQmlProperty::write(field, QStringLiteral("validator"), QVariant::fromValue(validator));
    QQmlProperty::write(field, QStringLiteral("inputMethodHints"),
                        int(type == ContentType::DecimalNumber ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone));
}

QCoro::Task<> OneInputForm::OnConfirm()
{
    // A copy: the action may close the dialog, and a next opening replaces the controller.
    const auto confirm = controller.OnConfirm;
    if (!confirm)
        co_return;
    const Opening opening = CurrentOpening();
    // Named, not made inside the await: the compiler destroys a closure made there twice.
    std::function<void()> close = [this, opening] {
        if (opening.IsCurrent())
            Close();
    };
    auto confirming = Scoped(confirm(input.Text(), std::move(close)));
    co_await std::move(confirming);
}

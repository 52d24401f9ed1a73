#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class OneInputForm;

// What an opener of the one-field dialog supplies: its texts, how the input is set up, and what the
// confirm button does with the text typed.
struct OneInputController
{
    QString Title;
    QString Hint;
    QString Label;
    // Runs once per opening, after the texts are set.
    std::function<void(OneInputForm& form)> OnInit;
    // Runs at every press of the confirm button, awaited within the dialog's opening; the dialog stays
    // open until `close` is run.
    std::function<QCoro::Task<>(const QString& text, std::function<void()> close)> OnConfirm;
};

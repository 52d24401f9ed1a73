#pragma once

#include <QString>
#include <any>
#include <functional>

// What OpenDialog shows. Empty button texts fall back to the dictionary's default labels.
struct DialogParams
{
    using Action = std::function<void(std::any)>;

    int Mode = 0; // 1-based layout; 1 confirm, 2 confirm + cancel, 3 confirm + cancel + other
    QString Title;
    QString Message;
    bool PauseGame = false;
    QString ConfirmText;
    Action OnClickConfirm;
    QString CancelText;
    Action OnClickCancel;
    QString OtherText;
    Action OnClickOther;
    std::any UserData;
};

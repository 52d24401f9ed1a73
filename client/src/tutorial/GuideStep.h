#pragma once

#include <QString>

// One step of the tutorial's script.
struct GuideStep
{
    enum Type : int {
        PressTarget = 0, // the player must press the target itself, which receives the press
        AnyClick = 1,    // any click continues; a target is only highlighted
    };

    int type = AnyClick;
    // Path of the target below the form group's node; empty for a step without a target.
    QString path;
    // Typed into the message panel; empty shows no message.
    QString text;
    // Milliseconds to wait after the step; below 1 means none.
    int delay = 0;

    bool HasTarget() const { return !path.isEmpty(); }
};

/*
 * Searches recent log lines for a text and spins the event loop until a given procedure is
 * current.
 */
#pragma once

#include "core/GameEntry.h"
#include "engine/Log.h"
#include "framework/ProcedureComponent.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <typeinfo>

inline bool LogHas(const QString& text)
{
    for (const QString& line : Log::LastLines(2000))
        if (line.contains(text))
            return true;
    return false;
}

inline int LogCount(const QString& text)
{
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    int count = 0;
    for (const QString& line : Log::LastLines(2000))
        count += line.contains(text) ? 1 : 0;
    return count;
}

// Runs the event loop until the machine's current procedure is a Procedure or the time is up.
template <class Procedure> bool RunUntilProcedure(int milliseconds)
{
    // The typeid comparison wants the exact class, so a procedure derived from Procedure does not
    // count.
    auto reached = [] {
        const auto* current = GameEntry::Procedure ? GameEntry::Procedure->CurrentProcedure() : nullptr;
        return current && typeid(*current) == typeid(Procedure);
    };
    QDeadlineTimer deadline(milliseconds);
    while (!reached() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked again because the last batch of events may have changed the procedure just as time ran
    // out.
    return reached();
}

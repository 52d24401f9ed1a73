#pragma once

#include <QString>

namespace social {

// A player's id as the game prints it: at least six digits, never cut.
inline QString SixDigits(int id)
{
    return id < 0 ? QString::number(id) : QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'));
}

} // namespace social

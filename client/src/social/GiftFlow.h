#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Sending 文气 to another player through the one-field dialog; the server keeps 30 % of a gift.
class GiftFlow
{
  public:
    static constexpr double MinAmount = 100;
    static constexpr double MaxAmount = 1000000;
    static constexpr int Decimals = 3;
    static inline const QString Title = QStringLiteral("赠送货币");
    static inline const QString Label = QStringLiteral("金额");
    static inline const QString InvalidAmountText = QStringLiteral("金额不正确");

    // Opens the gift dialog for the player `id` called `name`.
    static void Open(int id, const QString& name);
    // "赠送给 <name> (<id, six digits>)" and the fee on the next line.
    static QString Hint(int id, const QString& name);
    // The amount typed, in thousandths, when it is one a player may give; nothing otherwise.
    static std::optional<int64_t> Amount(const QString& text);
    // The dialog's confirm: checks the amount, sends the gift, reports the result and closes the
    // dialog when the server took it. The dialog awaits it within its opening.
    static QCoro::Task<> Confirm(int id, QString text, std::function<void()> close);
};

#include "market/TopicBoxComponent.h"

#include "core/Constant.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "ui/Loc.h"

std::optional<QString> TopicBoxComponent::DetailText(const TopicMarketData& data, int board)
{
    const QString claimRest = Loc::Translate(QStringLiteral("Common.Board.ClaimRest"));
    switch (board) {
    case int(Constant::BoardTypeEnum::Collect):
        return QStringLiteral("%1\n%2").arg(claimRest, NumberUtility::GetString(data.collecting()));
    case int(Constant::BoardTypeEnum::Prepare):
        return QStringLiteral("%1\n%2").arg(claimRest, NumberUtility::GetString(data.preparing()));
    case int(Constant::BoardTypeEnum::Market):
        // One arg call with all three texts fills the places in a single pass, so a percent sign
        // within a text is not taken for a place.
        return QStringLiteral("%1\n%2\n%3")
            .arg(MoneyUtility::GetString(data.marketvalue()), MoneyUtility::GetSignedString(data.diff()),
                 NumberUtility::GetSignedPercentage(data.diffpercentage()));
    default:
        return std::nullopt;
    }
}

void TopicBoxComponent::Init(const TopicInfo& info, const TopicMarketData& data, int board)
{
    txtTopicName.SetText(QString::fromStdString(info.name()));
    if (const std::optional<QString> detail = DetailText(data, board))
        txtDetail.SetText(*detail);
    // Only the listed board shows a change; the layout colours it rising, falling or unchanged.
    useTrend.Set(board == int(Constant::BoardTypeEnum::Market));
    trend.Set(data.diff() > 0 ? 1 : data.diff() < 0 ? -1 : 0);
}

void TopicBoxComponent::OnTap()
{
    // A box without an action ignores the tap.
    if (m_Action)
        m_Action();
}

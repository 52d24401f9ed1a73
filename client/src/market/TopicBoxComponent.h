#pragma once

#include "ui/Elements.h"
#include "ui/Property.h"
#include "ui/UGuiComponent.h"

#include "main.pb.h"

#include <functional>
#include <optional>

// One topic of a section: its name and the board's figures for it, the whole box one button.
class TopicBoxComponent : public UGuiComponent
{
  public:
    using TopicInfo = com::brindlecove::grpc::service::TopicInfo;
    using TopicMarketData = com::brindlecove::grpc::service::TopicMarketData;

    void Init(const TopicInfo& info, const TopicMarketData& data, int board);
    // What a tap on the box does.
    void SetAction(std::function<void()> action) { m_Action = std::move(action); }

    // The detail text on `board`: what remains to subscribe (boards 1 and 3), the market value and
    // the change (board 4); none on any other board, which keeps the authored text.
    static std::optional<QString> DetailText(const TopicMarketData& data, int board);

  private:
    void OnTap();

    ui::Label txtTopicName{this, "Name"};
    ui::Label txtDetail{this, "Detail"};
    ui::Button button{this, "Button", ZISHI_HANDLER(TopicBoxComponent, OnTap)};
    ui::Property<bool> useTrend{this, "", "useTrend"};
    ui::Property<int> trend{this, "", "trend"};
    std::function<void()> m_Action;
};

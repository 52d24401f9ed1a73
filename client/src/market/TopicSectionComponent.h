#pragma once

#include "market/TopicBoxComponent.h"
#include "ui/Elements.h"
#include "ui/Prefab.h"
#include "ui/UGuiComponent.h"

#include "main.pb.h"

// One first-level topic of the market tab: a box for each of the first six of its topics that the
// board has figures for, in the order of the figures, and a more button to all of them beyond six.
class TopicSectionComponent : public UGuiComponent
{
  public:
    using TopicInfo = com::brindlecove::grpc::service::TopicInfo;
    static constexpr int MaxBoxes = 6;

    void Init(const TopicInfo& section, int board);
    // Opens the words of `topic` on `board`.
    static void OnOpenTopicStockList(int board, int topic);

    int SectionId() const { return m_SectionId; }
    int BoardCode() const { return m_Board; }

  private:
    void OnMore();

    ui::Label txtSectionTopicName{this, "Header/Title"};
    ui::Button btnMore{this, "Header/More", ZISHI_HANDLER(TopicSectionComponent, OnMore)};
    ui::Node topicContainer{this, "Topics"};
    ui::Prefab<TopicBoxComponent> topicBoxPrefab{this, "TopicBox"};
    int m_SectionId = 0;
    int m_Board = 0;
    bool m_MoreBound = false;
};

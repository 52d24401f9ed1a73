#pragma once

#include "data/LiveMarket.h"
#include "main.pb.h"
#include "market_ext.pb.h"

#include <map>
#include <memory>
#include <vector>

// The client's one cache of server data that outlives a screen. Collections are refilled in place
// and never replaced, so a screen that keeps a reference always sees the current content; topic
// objects are shared between the lists and the map.
class GameDataComponent
{
  public:
    using AccountInfo = com::brindlecove::grpc::service::AccountInfo;
    using TopicInfo = com::brindlecove::grpc::service::TopicInfo;
    using TopicMarketData = com::brindlecove::grpc::service::TopicMarketData;
    using AllTopicInfo = com::brindlecove::grpc::service::AllTopicInfo;
    using BoardStaticsInfo = com::brindlecove::grpc::service::BoardStaticsInfo;

    std::shared_ptr<AccountInfo> accountInfo;
    std::vector<std::shared_ptr<TopicInfo>> firstTopicList;
    std::vector<std::shared_ptr<TopicInfo>> secondTopicList;
    std::map<int, std::shared_ptr<TopicInfo>> topicMap;
    std::vector<TopicMarketData> topicDataList;
    // Whether the server offers our market extension (cancel, positions, candles, asset history);
    // asked once per game start, and the extended controls show only when it does.
    bool marketExtension = false;
    // The live market the screens follow while the extension's stream runs.
    std::unique_ptr<LiveMarket> live = std::make_unique<LiveMarket>();
    // How many game days of assets the home tab draws.
    static constexpr int GrowthDays = 30;
    // Set by the game start once it has fetched the account (and, on a server with the extension, the
    // player's positions and asset line), so the home tab is filled the moment it first shows; the
    // tab takes them then and asks afresh on every later showing.
    bool accountFresh = false;
    struct Growth
    {
        zishi::ext::v1::Positions positions;
        zishi::ext::v1::AssetHistory history;
    };
    std::shared_ptr<const Growth> startGrowth;

    // Splits a catalogue reply by parentId (below 1: a section) in reply order; the map keeps ids
    // that the reply no longer carries.
    void StoreTopicCatalogue(const AllTopicInfo& reply);
    void StoreTopicData(const BoardStaticsInfo& reply);
    const TopicInfo* FindTopic(int id) const;
};

/*
 * Fills the cache from server replies and looks topics up by id. Each stored topic is one object,
 * reached both from a list and from the map.
 */
#include "data/GameDataComponent.h"

void GameDataComponent::StoreTopicCatalogue(const AllTopicInfo& reply)
{
    firstTopicList.clear();
    secondTopicList.clear();
    for (const TopicInfo& topic : reply.content()) {
        auto shared = std::make_shared<TopicInfo>(topic);
        if (topic.parentid() < 1)
            firstTopicList.push_back(shared);
        else
            secondTopicList.push_back(shared);
        // A known id gets the new object, so a pointer from FindTopic should not be kept across a
        // refill.
        topicMap[topic.id()] = shared;
    }
}

void GameDataComponent::StoreTopicData(const BoardStaticsInfo& reply)
{
    topicDataList.clear();
    topicDataList.reserve(static_cast<size_t>(reply.topicdata_size()));
    for (const TopicMarketData& data : reply.topicdata())
        topicDataList.push_back(data);
}

const GameDataComponent::TopicInfo* GameDataComponent::FindTopic(int id) const
{
    const auto it = topicMap.find(id);
    return it == topicMap.end() ? nullptr : it->second.get();
}

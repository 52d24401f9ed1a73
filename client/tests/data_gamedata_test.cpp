/*
 * Feeds hand-made topic catalogues to GameDataComponent::StoreTopicCatalogue and checks the two
 * lists and the id map it fills. The lists mirror the latest catalogue, while the map gathers
 * topics across calls, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include "data/GameDataComponent.h"

namespace {

using com::brindlecove::grpc::service::AllTopicInfo;

// Builds the server's reply from {id, parent, name} triples, keeping their order, which the list
// checks rely on. The reply owns the entries that add_content returns.
AllTopicInfo Catalogue(std::initializer_list<std::tuple<int, int, const char*>> topics)
{
    AllTopicInfo reply;
    for (const auto& [id, parent, name] : topics) {
        auto* t = reply.add_content();
        t->set_id(id);
        t->set_parentid(parent);
        t->set_name(name);
    }
    return reply;
}

std::vector<int> Ids(const std::vector<std::shared_ptr<GameDataComponent::TopicInfo>>& list)
{
    std::vector<int> ids;
    for (const auto& t : list)
        ids.push_back(t->id());
    return ids;
}

} // namespace

// Parents 0 and -1 both put a topic in the first list; parent 1 puts it in the second.
TEST(GameData, CatalogueSplitsByParentAndSharesObjects)
{
    GameDataComponent store;
    store.StoreTopicCatalogue(Catalogue({{1, 0, "a"}, {2, 1, "b"}, {3, -1, "c"}, {4, 1, "d"}}));
    EXPECT_EQ(Ids(store.firstTopicList), (std::vector<int>{1, 3}));
    EXPECT_EQ(Ids(store.secondTopicList), (std::vector<int>{2, 4}));
    ASSERT_EQ(store.topicMap.size(), 4u);
    // The list entry and the map entry are one object.
    EXPECT_EQ(store.topicMap.at(2).get(), store.secondTopicList[0].get());
}

TEST(GameData, DuplicateIdsStayInListsAndTheLaterWinsInTheMap)
{
    GameDataComponent store;
    store.StoreTopicCatalogue(Catalogue({{5, 1, "first"}, {5, 1, "second"}}));
    EXPECT_EQ(Ids(store.secondTopicList), (std::vector<int>{5, 5}));
    EXPECT_EQ(store.FindTopic(5)->name(), "second");
}

// Topic 2 is absent from the second catalogue: it leaves its list, yet FindTopic still returns it.
// An id that was not stored gives null.
TEST(GameData, SecondSignInRefillsListsInPlaceAndKeepsOldIdsInTheMap)
{
    GameDataComponent store;
    const auto* firstList = &store.firstTopicList;
    store.StoreTopicCatalogue(Catalogue({{1, 0, "old"}, {2, 1, "gone"}}));
    store.StoreTopicCatalogue(Catalogue({{1, 0, "new"}, {3, 1, "added"}}));
    EXPECT_EQ(&store.firstTopicList, firstList);
    EXPECT_EQ(Ids(store.firstTopicList), (std::vector<int>{1}));
    EXPECT_EQ(Ids(store.secondTopicList), (std::vector<int>{3}));
    EXPECT_EQ(store.FindTopic(1)->name(), "new");
    ASSERT_NE(store.FindTopic(2), nullptr);
    EXPECT_EQ(store.FindTopic(2)->name(), "gone");
    EXPECT_EQ(store.FindTopic(99), nullptr);
}

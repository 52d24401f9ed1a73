/*
 * Fills one section of the market tab by walking the store's board figures and giving a box to
 * each topic whose parent is that section. Init stores the section and board ids, which OnMore
 * later uses to open the full list; a tap on a box opens that topic's own list. Running Init again
 * rebuilds the boxes from scratch.
 */
#include "market/TopicSectionComponent.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "lists/ListProviders.h"
#include "ui/UIExtension.h"

void TopicSectionComponent::Init(const TopicInfo& section, int board)
{
    m_SectionId = section.id();
    m_Board = board;
    txtSectionTopicName.SetText(QString::fromStdString(section.name()));
    topicBoxPrefab.Clear(topicContainer);
    // Cleared before the walk, so a tap on the more button does nothing unless this filling finds
    // topics beyond the boxes.
    m_MoreBound = false;

    const GameDataComponent* store = GameEntry::GameData;
    int shown = 0;
    if (store) {
        for (const GameDataComponent::TopicMarketData& data : store->topicDataList) {
            const GameDataComponent::TopicInfo* topic = store->FindTopic(data.id());
            if (!topic || topic->parentid() != m_SectionId)
                continue;
            // Reached only by a further match: with exactly six topics the loop ends and the
            // button is hidden, with seven it shows.
            if (shown == MaxBoxes) {
                m_MoreBound = true;
                btnMore.SetVisible(true);
                return;
            }
            TopicBoxComponent* box = topicBoxPrefab.Add(topicContainer);
            // A box that could not be made is not counted, so a later topic may take its place.
            if (!box)
                continue;
            box->Init(*topic, data, board);
            const int topicId = topic->id();
            // Board and id are captured by value, so the tap does not rely on the store's topic
            // still being there.
            box->SetAction([board, topicId] { OnOpenTopicStockList(board, topicId); });
            ++shown;
        }
    }
    btnMore.SetVisible(false);
}

void TopicSectionComponent::OnOpenTopicStockList(int board, int topic)
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::TopicStocks(board, topic));
}

void TopicSectionComponent::OnMore()
{
    if (!m_MoreBound)
        return;
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::SectionTopics(m_SectionId, m_Board));
}

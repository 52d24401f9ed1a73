#include "demo/DemoWorld.h"

#include <algorithm>
#include <string>

#include "game/Game.h"

namespace {
struct Section
{
    int32_t id;
    const char* name;
    std::vector<const char*> topics;
};

const std::vector<Section>& Sections()
{
    static const std::vector<Section> sections = {
        {1, "文学", {"诗词", "成语", "小说", "散文", "典故", "神话", "对联"}},
        {2, "生活", {"美食", "旅行", "家居", "节日", "健康"}},
        {3, "科技", {"互联网", "人工智能", "游戏", "航天", "数码"}},
        {4, "娱乐", {"影视", "音乐", "综艺", "动漫", "明星"}},
        {5, "体育", {"足球", "篮球", "电竞", "武术", "棋牌"}},
    };
    return sections;
}

struct SeedWord
{
    const char* name;
    int32_t topic;
    const char* title;
    const char* description;
};

void ClaimUpTo(Game& game, const std::vector<int32_t>& bots, int32_t stockId, int64_t target)
{
    // Spread the subscriptions evenly so every bot keeps money to trade with.
    int64_t share = (target + static_cast<int64_t>(bots.size()) - 1) / static_cast<int64_t>(bots.size());
    for (int pass = 0; pass < 2 && target > 0; ++pass) {
        for (int32_t bot : bots) {
            auto views = game.Stocks();
            auto v = std::find_if(views.begin(), views.end(), [&](auto& s) { return s.id == stockId; });
            if (v == views.end() || v->claimPrice <= 0)
                return;
            int64_t want = std::min<int64_t>({share, target, v->restClaim});
            if (want <= 0)
                return;
            pb::CreateClaimForm form;
            form.set_stockid(stockId);
            form.set_price(v->claimPrice);
            form.set_amount(want);
            if (game.ClaimStock(bot, form) == 0)
                target -= want;
        }
    }
}
} // namespace

std::vector<Model::Topic> DemoWorld::TopicTree()
{
    std::vector<Model::Topic> out;
    for (const auto& s : Sections())
        out.push_back(Model::Topic{s.id, s.name, 0, 1});
    for (const auto& s : Sections()) {
        int32_t n = 1;
        for (const char* t : s.topics)
            out.push_back(Model::Topic{s.id * 100 + n++, t, s.id, 1});
    }
    return out;
}

void DemoWorld::EnsureTopics(Game& game)
{
    if (!game.HasTopics())
        game.AddTopics(TopicTree());
}

std::vector<int32_t> DemoWorld::BotAccounts(Game& game, int count)
{
    std::vector<int32_t> ids;
    // Not an 11-digit number, so no real sign-in can ever reach a bot's account.
    for (int i = 1; i <= count; ++i)
        if (int32_t id = game.SignIn("bot:" + std::to_string(i)))
            ids.push_back(id);
    return ids;
}

void DemoWorld::Seed(Game& game, const std::vector<int32_t>& bots)
{
    EnsureTopics(game);
    if (bots.empty() || !game.Stocks().empty())
        return;

    static const SeedWord listed[] = {
        {"风华", 101, "风华正茂", "意气风发，才华横溢。"},
        {"烟火", 204, "人间烟火", "最抚凡人心的，是街头巷尾的烟火气。"},
        {"算力", 302, "算力为王", "新时代的石油。"},
    };
    static const SeedWord preparing[] = {
        {"破防", 404, "一秒破防", "情绪被瞬间击中。"},
    };
    static const SeedWord collecting[] = {
        {"江湖", 105, "江湖夜雨", "桃李春风一杯酒，江湖夜雨十年灯。"},
        {"躺平", 205, "躺平青年", "不争不抢，自有节奏。"},
        {"星河", 304, "星辰大海", "征途是星辰大海。"},
        {"绝杀", 502, "压哨绝杀", "最后一秒的奇迹。"},
    };

    for (int32_t bot : bots)
        game.VerifyReward(bot);
    size_t owner = 0;
    auto seed = [&](const SeedWord& w) {
        int32_t id = game.SeedStock(bots[owner++ % bots.size()], w.name, w.topic, w.title, w.description);
        return id;
    };
    for (const auto& w : listed)
        if (int32_t id = seed(w))
            ClaimUpTo(game, bots, id, game.Config().collectTarget);
    for (const auto& w : preparing)
        if (int32_t id = seed(w))
            ClaimUpTo(game, bots, id, game.Config().collectTarget);
    int64_t partial[] = {12'000, 26'000, 3'000, 41'000}; // different progress on the crowd-funding board
    int i = 0;
    for (const auto& w : collecting)
        if (int32_t id = seed(w))
            ClaimUpTo(game, bots, id, partial[i++ % 4]);

    // The listed words have gone through funding; let their preparing end now so the demo opens
    // with a live market.
    for (int32_t id = 1; id <= static_cast<int32_t>(std::size(listed)); ++id)
        game.EndPreparing(id);
}

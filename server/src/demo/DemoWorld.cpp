#include "demo/DemoWorld.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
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

// Listed words; the first two rise by the day limit until their price has doubled.
const SeedWord Listed[] = {
    {"大模型", 302, "大模型时代", "参数越来越多，问题越答越好。"},
    {"国潮", 402, "国潮来袭", "老祖宗的审美，今天的潮流。"},
    {"风华", 101, "风华正茂", "意气风发，才华横溢。"},
    {"春眠", 101, "春眠不觉晓", "孟浩然的春天，从一场好觉开始。"},
    {"静夜", 101, "床前明月光", "千百年来，月亮照着每一个想家的人。"},
    {"破釜", 102, "破釜沉舟", "项羽渡河后砸锅沉船，不留退路。"},
    {"画龙", 102, "画龙点睛", "一笔点睛，满壁飞龙。"},
    {"红楼", 103, "红楼一梦", "满纸荒唐言，一把辛酸泪。"},
    {"侠客", 103, "侠客行", "十步杀一人，千里不留行。"},
    {"乡愁", 104, "一枚小小的邮票", "余光中写尽了游子的心事。"},
    {"卧薪", 105, "卧薪尝胆", "勾践十年生聚，十年教训。"},
    {"精卫", 106, "精卫填海", "衔微木，将以填沧海。"},
    {"烟火", 204, "人间烟火", "最抚凡人心的，是街头巷尾的烟火气。"},
    {"火锅", 201, "九宫格火锅", "红油翻滚，一锅煮尽川渝的热闹。"},
    {"奶茶", 201, "秋天的第一杯奶茶", "甜度可以少，仪式感不能少。"},
    {"露营", 202, "周末去露营", "一顶帐篷，一片星空。"},
    {"漫游", 202, "城市漫游", "慢下来，用脚步丈量一座城。"},
    {"收纳", 203, "断舍离", "家里清爽了，心也清爽了。"},
    {"春节", 204, "回家过年", "一年一度的团圆，再远也要回家。"},
    {"养生", 205, "保温杯里泡枸杞", "熬最晚的夜，喝最贵的养生茶。"},
    {"算力", 302, "算力为王", "新时代的石油。"},
    {"流量", 301, "流量密码", "谁掌握了流量，谁就掌握了话语权。"},
    {"直播", 301, "直播带货", "三二一，上链接！"},
    {"开黑", 303, "五排开黑", "今晚上分，谁也别拦我。"},
    {"嫦娥", 304, "嫦娥奔月", "从神话到探月工程，我们真的去了。"},
    {"天宫", 304, "天宫课堂", "在空间站里给孩子们上一堂课。"},
    {"折叠屏", 305, "折叠屏手机", "展开是平板，合上是手机。"},
    {"追剧", 401, "熬夜追剧", "再看一集就睡。"},
    {"弹幕", 401, "满屏弹幕", "前方高能，非战斗人员请撤离。"},
    {"顶流", 405, "顶流明星", "热搜常客，一举一动都是新闻。"},
    {"二次元", 404, "二次元世界", "次元壁挡不住热爱。"},
    {"逆转", 501, "绝地逆转", "零比二落后，九十分钟后三比二。"},
    {"三分", 502, "三分雨", "手感来了，挡都挡不住。"},
    {"夺冠", 503, "电竞夺冠", "捧杯的那一刻，全网沸腾。"},
    {"太极", 504, "太极推手", "以柔克刚，四两拨千斤。"},
    {"象棋", 505, "楚河汉界", "观棋不语真君子。"},
    {"围棋", 505, "黑白之间", "千古无同局。"},
};

const SeedWord Preparing[] = {
    {"破防", 404, "一秒破防", "情绪被瞬间击中。"},
    {"摸鱼", 301, "上班摸鱼", "带薪摸鱼，快乐加倍。"},
    {"元宇宙", 305, "元宇宙", "下一代互联网，还是下一个泡沫？"},
    {"唐诗", 101, "唐诗三百首", "熟读唐诗三百首，不会作诗也会吟。"},
    {"周易", 105, "周易八卦", "易有太极，是生两仪。"},
    {"月饼", 204, "五仁月饼", "月饼界的争议之王。"},
    {"早午餐", 201, "周末早午餐", "睡到自然醒，再来一份早午餐。"},
    {"综艺", 403, "下饭综艺", "吃饭时必须有点什么看着。"},
    {"世界波", 501, "一脚世界波", "禁区外一脚远射，球进了！"},
    {"扣篮", 502, "暴力扣篮", "隔人暴扣，篮筐都在颤抖。"},
};

const SeedWord Collecting[] = {
    {"江湖", 105, "江湖夜雨", "桃李春风一杯酒，江湖夜雨十年灯。"},
    {"春联", 107, "贴春联", "上联下联横批，一样不能少。"},
    {"躺平", 205, "躺平青年", "不争不抢，自有节奏。"},
    {"煎饼", 201, "煎饼果子", "来一套，加两个蛋。"},
    {"星河", 304, "星辰大海", "征途是星辰大海。"},
    {"芯片", 305, "中国芯", "方寸之间的硬核科技。"},
    {"说唱", 402, "中国说唱", "用韵脚讲自己的故事。"},
    {"练习生", 405, "偶像练习生", "唱跳俱佳，全能才出道。"},
    {"绝杀", 502, "压哨绝杀", "最后一秒的奇迹。"},
    {"点球", 501, "点球大战", "十二码前的心理战。"},
    {"咏春", 504, "咏春拳", "一寸短，一寸险。"},
};

constexpr int HistoryDays = 9;    // long enough for a rising word to double at the day limit
constexpr int ChartBuckets = 240; // the price history getStock shows; older days trade once a day

// One word's part in the history: when it appears and how its price goes.
struct Plan
{
    const SeedWord* word = nullptr;
    int32_t board = 4;     // where it ends up: 4, 3 or 1
    int64_t appearsMs = 0; // created (and, for listed words, funded and listed) then
    int64_t fullMs = 0;    // preparing words reach their funding target then
    int64_t subscribed = 0;
    double drift = 0; // of the price, per day
    bool rising = false;
    int32_t id = 0;
    double fair = 0;
    std::vector<int32_t> holders;
};

class History
{
  public:
    History(Game& game, const std::vector<int32_t>& bots, size_t liveBots, const DemoWorld::SetNow& setNow)
        : m_game(game), m_setNow(setNow), m_rng(20240601)
    {
        m_live.assign(bots.begin(), bots.begin() + static_cast<std::ptrdiff_t>(std::min(liveBots, bots.size())));
        m_investors.assign(bots.begin() + static_cast<std::ptrdiff_t>(m_live.size()), bots.end());
        if (m_investors.empty())
            m_investors = bots;
        m_everyone = bots;
    }

    void Play()
    {
        const GameClock& clock = m_game.Clock();
        const int64_t end = clock.NowMs();
        const int64_t dayMs = clock.DayLengthMs();
        m_interval = std::max<int64_t>(1000, dayMs / 96);
        const int64_t today = clock.Day(end);
        const int64_t start = clock.DayStart(today - HistoryDays);
        m_chartFrom = end - ChartBuckets * m_interval;
        Schedule(start, end, today);

        m_setNow(start);
        for (int32_t bot : m_everyone)
            m_game.VerifyReward(bot);
        for (int64_t t = start + m_interval / 2; t < end; t += m_interval) {
            m_setNow(t);
            m_game.Tick();
            Appear(t);
            const bool dayEnds = clock.Day(t + m_interval) != clock.Day(t);
            Trade(t, dayEnds);
        }
        m_setNow(end);
        m_game.Tick();
        Appear(end + 1);
        DressBooks();
    }

  private:
    void Schedule(int64_t start, int64_t end, int64_t today)
    {
        const GameClock& clock = m_game.Clock();
        const int64_t dayMs = clock.DayLengthMs();
        std::uniform_real_distribution<double> unit(0, 1);
        size_t i = 0;
        for (const SeedWord& w : Listed) {
            Plan p;
            p.word = &w;
            if (i < 2) {
                // Listed at the start of a day; eight closes at the day limit double the price, so
                // the first opens its additional issue for today and the second had it yesterday.
                p.rising = true;
                p.appearsMs = clock.DayStart(today - 8 - static_cast<int64_t>(i)) + m_interval / 4;
            } else {
                // Listed between a few hours and six game days ago, drifting up or down.
                const double daysAgo = 0.3 + unit(m_rng) * (i % 3 == 0 ? 6.0 : 2.2);
                p.appearsMs = end - static_cast<int64_t>(daysAgo * static_cast<double>(dayMs));
                p.drift = -0.05 + unit(m_rng) * 0.11;
            }
            p.appearsMs = std::max(p.appearsMs, start + m_interval);
            m_plans.push_back(p);
            ++i;
        }
        const int64_t preparing = m_game.Config().preparingPeriod.count();
        i = 0;
        for (const SeedWord& w : Preparing) {
            // Funded within the preparing period, so each lists a little after the server starts.
            Plan p;
            p.word = &w;
            p.board = 3;
            p.fullMs = end - static_cast<int64_t>((0.1 + 0.8 * (static_cast<double>(i) + 0.5) / std::size(Preparing)) *
                                                  static_cast<double>(preparing));
            p.appearsMs = std::max(start + m_interval, p.fullMs - static_cast<int64_t>(unit(m_rng) * dayMs));
            p.subscribed = m_game.Config().collectTarget + static_cast<int64_t>(unit(m_rng) * 30) * 1000;
            m_plans.push_back(p);
            ++i;
        }
        for (const SeedWord& w : Collecting) {
            Plan p;
            p.word = &w;
            p.board = 1;
            p.appearsMs = end - static_cast<int64_t>((0.1 + unit(m_rng) * 1.4) * static_cast<double>(dayMs));
            p.subscribed = (4 + static_cast<int64_t>(unit(m_rng) * 42)) * 1000;
            m_plans.push_back(p);
        }
        std::stable_sort(m_plans.begin(), m_plans.end(),
                         [](const Plan& a, const Plan& b) { return a.appearsMs < b.appearsMs; });
    }

    // Words whose time has come: created, funded through the claim rule, listed.
    void Appear(int64_t t)
    {
        for (Plan& p : m_plans) {
            if (p.id == 0 && p.appearsMs <= t) {
                p.id = m_game.SeedStock(Owner(), p.word->name, p.word->topic, p.word->title, p.word->description);
                if (p.id == 0)
                    continue;
                if (p.board == 4) {
                    Fund(p, m_game.Config().collectTarget);
                    m_game.EndPreparing(p.id);
                    p.fair = static_cast<double>(m_game.Config().claimPrice);
                } else if (p.board == 1) {
                    Fund(p, p.subscribed);
                } else {
                    Fund(p, m_game.Config().collectTarget * 3 / 5);
                }
            }
            if (p.id != 0 && p.board == 3 && p.fullMs != 0 && p.fullMs <= t) {
                Fund(p, p.subscribed);
                p.fullMs = 0;
            }
        }
    }

    int32_t Owner() { return m_investors[std::uniform_int_distribution<size_t>(0, m_investors.size() - 1)(m_rng)]; }

    // Subscribes up to `target` shares in all, a player's limit at a time, from investors in turn.
    void Fund(Plan& p, int64_t target)
    {
        for (size_t tries = 0; tries < m_investors.size() * 2; ++tries) {
            Game::StockView v = View(p.id);
            const int64_t already = Subscribed(p);
            const int64_t want = std::min({target - already, m_game.Config().claimLimitPerPlayer, v.restClaim});
            if (want <= 0 || v.claimPrice <= 0)
                return;
            const int32_t investor = m_investors[m_nextInvestor++ % m_investors.size()];
            if (m_game.ClaimStock(investor, Forms::Claim{p.id, v.claimPrice, want}) == 0 &&
                std::find(p.holders.begin(), p.holders.end(), investor) == p.holders.end())
                p.holders.push_back(investor);
        }
    }

    int64_t Subscribed(const Plan& p)
    {
        auto d = m_game.GetStock(0, p.id);
        return d ? d->collectingShares + d->preparingShares : 0;
    }

    Game::StockView View(int32_t id)
    {
        for (const auto& v : m_game.Stocks())
            if (v.id == id)
                return v;
        return {};
    }

    // One trade per listed word and bucket of the chart (most buckets), one a day before it: a
    // holder sells at the price the word's walk has reached, inside the day's limits, and someone
    // with the money buys it.
    void Trade(int64_t t, bool dayEnds)
    {
        const bool charted = t >= m_chartFrom;
        std::map<int32_t, Game::StockView> views;
        for (const auto& v : m_game.Stocks())
            views[v.id] = v;
        std::uniform_real_distribution<double> unit(0, 1);
        std::normal_distribution<double> noise(0, 1);
        const double stepsPerDay = static_cast<double>(m_game.Clock().DayLengthMs() / m_interval);
        for (Plan& p : m_plans) {
            auto v = views.find(p.id);
            if (p.id == 0 || v == views.end() ||
                (v->second.status != Model::Listed && v->second.status != Model::Issuing))
                continue;
            const Game::StockView& s = v->second;
            int64_t price;
            if (p.rising) {
                if (!dayEnds && !(charted && unit(m_rng) < 0.5))
                    continue;
                // Closes at the upper limit; during the day the price climbs towards it.
                price = dayEnds ? s.upLimit
                                : std::clamp<int64_t>(s.price + static_cast<int64_t>(noise(m_rng) * 2 + 1), s.downLimit,
                                                      s.upLimit);
            } else {
                if (charted ? unit(m_rng) > 0.8 : !dayEnds)
                    continue;
                const double steps = charted ? 1 : stepsPerDay;
                p.fair *=
                    std::exp(p.drift * steps / stepsPerDay + 0.08 * std::sqrt(steps / stepsPerDay) * noise(m_rng));
                p.fair =
                    std::clamp(p.fair, 0.95 * static_cast<double>(s.downLimit), 1.05 * static_cast<double>(s.upLimit));
                price = std::clamp<int64_t>(std::llround(p.fair), s.downLimit, s.upLimit);
            }
            const int64_t amount = std::uniform_int_distribution<int64_t>(100, 1500)(m_rng);
            Cross(p, price, amount);
        }
    }

    // A sell and a buy of the same size at one price: they fill each other and the book stays empty.
    bool Cross(Plan& p, int64_t price, int64_t amount)
    {
        const int32_t seller = Seller(p, amount);
        const int32_t buyer = Buyer(price * amount + price * amount / 500 + 1, seller);
        if (!seller || !buyer || Order(seller, p.id, 0, price, amount) != 0 ||
            Order(buyer, p.id, 1, price, amount) != 0)
            return false;
        if (std::find(p.holders.begin(), p.holders.end(), buyer) == p.holders.end())
            p.holders.push_back(buyer);
        return true;
    }

    // A holder with that many free shares, 0 when a few picks find none.
    int32_t Seller(const Plan& p, int64_t amount)
    {
        for (int tries = 0; tries < 8; ++tries) {
            int32_t h = p.holders[std::uniform_int_distribution<size_t>(0, p.holders.size() - 1)(m_rng)];
            if (m_game.FreeShares(h, p.id) >= amount)
                return h;
        }
        return 0;
    }

    int32_t Buyer(int64_t cost, int32_t notThisOne)
    {
        for (int tries = 0; tries < 8; ++tries) {
            int32_t b = m_everyone[std::uniform_int_distribution<size_t>(0, m_everyone.size() - 1)(m_rng)];
            if (b != notThisOne && m_game.Balance(b) >= cost)
                return b;
        }
        return 0;
    }

    int32_t Order(int32_t who, int32_t stock, int type, int64_t price, int64_t amount)
    {
        return m_game.CreateOrder(who, Forms::Order{stock, type, price, amount});
    }

    // Offers on both sides of each listed word's price, so its book has depth from the start.
    void DressBooks()
    {
        for (Plan& p : m_plans) {
            Game::StockView s = View(p.id);
            if (p.id == 0 || (s.status != Model::Listed && s.status != Model::Issuing))
                continue;
            for (int level = 1; level <= 5; ++level) {
                const int64_t step = std::max<int64_t>(1, s.price * level / 100);
                const int64_t amount = std::uniform_int_distribution<int64_t>(100, 900)(m_rng);
                if (s.price + step <= s.upLimit)
                    if (int32_t seller = Seller(p, amount))
                        Order(seller, p.id, 0, s.price + step, amount);
                if (s.price - step >= s.downLimit)
                    if (int32_t buyer = Buyer((s.price - step) * amount * 2, 0))
                        Order(buyer, p.id, 1, s.price - step, amount);
            }
        }
    }

    Game& m_game;
    const DemoWorld::SetNow& m_setNow;
    std::mt19937 m_rng;
    std::vector<int32_t> m_live, m_investors, m_everyone;
    std::vector<Plan> m_plans;
    size_t m_nextInvestor = 0;
    int64_t m_interval = 1000;
    int64_t m_chartFrom = 0;
};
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

void DemoWorld::Seed(Game& game, const std::vector<int32_t>& bots, size_t liveBots, const SetNow& setNow)
{
    EnsureTopics(game);
    if (bots.empty() || !game.Stocks().empty())
        return;
    // Thousands of commands in a row with nobody waiting for their answers: commit them in bulk.
    game.SetBulk(true);
    History(game, bots, liveBots, setNow).Play();
    game.SetBulk(false);
}

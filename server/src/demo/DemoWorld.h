#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "game/GameModel.h"

class Game;

// The topic tree every server starts with, and the demo world: bot players and words on every board,
// all made through the game's own rules.
class DemoWorld
{
  public:
    // Bot accounts of a demo world: a few trade live, the others are its early subscribers.
    static constexpr int Accounts = 150;

    static std::vector<Model::Topic> TopicTree();
    // Adds the topic tree when the game has none yet.
    static void EnsureTopics(Game& game);
    // Bot accounts ("bot:1" ...), created on first use; returns their ids.
    static std::vector<int32_t> BotAccounts(Game& game, int count);

    // Moves the clock the game reads to this time (milliseconds since the epoch).
    using SetNow = std::function<void(int64_t ms)>;
    // Seeds a new world once (a second start finds it and leaves it as it is): words on every board,
    // listed ones with some game days of trading behind them, played through the rules with the
    // game's clock set back and moved forward to the time seeding began. The first liveBots bots
    // keep their money for trading live.
    static void Seed(Game& game, const std::vector<int32_t>& bots, size_t liveBots, const SetNow& setNow);
};

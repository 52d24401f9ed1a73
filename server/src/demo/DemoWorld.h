#pragma once

#include <vector>

#include "game/GameModel.h"

class Game;

// The topic tree every server starts with, and the demo world: bot players and words on every board,
// all made through the game's own rules.
class DemoWorld
{
  public:
    static std::vector<Model::Topic> TopicTree();
    // Adds the topic tree when the game has none yet.
    static void EnsureTopics(Game& game);
    // Bot accounts ("bot:1" ...), created on first use; returns their ids.
    static std::vector<int32_t> BotAccounts(Game& game, int count);
    // Seeds words on every board once (a second start finds them and leaves the world as it is).
    static void Seed(Game& game, const std::vector<int32_t>& bots);
};

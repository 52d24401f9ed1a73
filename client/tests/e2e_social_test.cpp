#include "support/LiveGame.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Two players on the demo world: A finds B, follows B and gives B 100 文气 from the list and 250 from
// B's profile; B sees 70 % of each arrive and reads the gifts in the inbox.
namespace {

const QString Main = LiveGame::Forms + "MainForm(Clone)/";
const QString Social = Main + "Content/MainSocialTab/";
const QString Profile = LiveGame::Forms + "UserInfoForm(Clone)/Card/";
const QString Gift = LiveGame::Forms + "OneInputForm(Clone)/Card/";
const QString SearchList = LiveGame::Forms + "CommonListForm(Clone)/Window/";
const QString FirstResult = SearchList + "Scroll View/Viewport/List/CommonListItem(Clone)/";
const QString FirstFriend = Social + "Friends/Scroll/List/FriendListItem(Clone)/";
const QString Inbox = LiveGame::Forms + "InformationForm(Clone)/Window/";

// Taps once the node is on screen: a form fading in or back from under another is not yet.
bool Tap(LiveGame& game, const QString& path)
{
    return game.WaitShown(path, 10000) && game.Click(path);
}

struct Player
{
    QString name, balance;
};

// Signs in on the device whose data is in `device` (a fresh one when empty) and opens the social
// tab; the player's name and balance as it shows them.
bool OpenSocialTab(LiveGame& game, const QString& phone, Player* player, QString* error, const QString& device = {})
{
    if (!game.StartClient(error, device) || !game.SignIn(phone, error))
        return false;
    if (!Tap(game, Main + "Bottom/4") || !game.WaitShown(Social + "Me")) {
        *error = "no social tab\n" + game.Log(60);
        return false;
    }
    if (!LiveGame::Poll([&] { return !(player->name = game.Text(Social + "Me/Name")).isEmpty(); }, 10000)) {
        *error = "the own card stayed empty\n" + game.Log(60);
        return false;
    }
    player->balance = game.Text(Social + "Me/Figures/Balance/Value");
    return true;
}

// Finds `name` through the search and follows them from the profile.
bool Follow(LiveGame& game, const QString& name)
{
    if (!game.Type(Social + "Search/Input", name) || !Tap(game, Social + "Search/SearchButton") ||
        !LiveGame::Poll([&] { return game.Text(FirstResult + "Left") == name; }, 10000))
        return false;
    Tap(game, FirstResult + "Button");
    if (!LiveGame::Poll([&] { return game.Text(Profile + "Name") == name; }, 10000))
        return false;
    if (game.Text(Profile + "Buttons/FollowButton/Label") == "关注")
        Tap(game, Profile + "Buttons/FollowButton");
    return LiveGame::Poll([&] { return game.Text(Profile + "Buttons/FollowButton/Label") == "取消关注"; }, 5000);
}

void CloseProfileAndList(LiveGame& game)
{
    Tap(game, Profile + "CloseButton");
    LiveGame::Poll([&] { return !game.Shown(Profile + "Name"); }, 5000);
    Tap(game, SearchList + "CloseButton");
    LiveGame::Poll([&] { return !game.Shown(SearchList + "Title"); }, 5000);
}

TEST(SocialEndToEnd, APlayerFollowsAnotherGivesAndTheyReceiveSeventyPercent)
{
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(true, &error)) << error.toStdString();

    // B's device keeps B signed in for the second visit: a second code so soon would be refused.
    QTemporaryDir deviceB;
    Player b;
    ASSERT_TRUE(OpenSocialTab(game, "13900000162", &b, &error, deviceB.path())) << error.toStdString();
    EXPECT_EQ(b.balance, "2000");
    game.StopClient();

    Player a;
    ASSERT_TRUE(OpenSocialTab(game, "13900000161", &a, &error)) << error.toStdString();
    ASSERT_EQ(a.balance, "2000");
    ASSERT_TRUE(game.WaitShown(Social + "Friends/NoResultHint"));
    game.Screenshot("social-tab-empty");
    ASSERT_TRUE(Follow(game, b.name)) << game.Log(60).toStdString();
    game.Screenshot("user-profile");
    CloseProfileAndList(game);

    // The follow reloaded the list while the tab stayed open; B is its only row.
    ASSERT_TRUE(LiveGame::Poll([&] { return game.Text(FirstFriend + "Name") == b.name; }, 5000));
    ASSERT_TRUE(Tap(game, FirstFriend + "GiftButton"));
    ASSERT_TRUE(game.WaitShown(Gift + "ConfirmButton"));
    EXPECT_TRUE(game.Text(Gift + "Hint").startsWith("赠送给 " + b.name + " ("))
        << game.Text(Gift + "Hint").toStdString();
    ASSERT_TRUE(game.Type(Gift + "Field/Input", "100"));
    game.Screenshot("gift-dialog");
    ASSERT_TRUE(Tap(game, Gift + "ConfirmButton"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Gift + "ConfirmButton"); }, 5000))
        << game.Log(40).toStdString();
    EXPECT_TRUE(LiveGame::Poll([&] { return game.Text(Social + "Me/Figures/Balance/Value") == "1900"; }, 5000))
        << game.Text(Social + "Me/Figures/Balance/Value").toStdString();

    // A second gift, from B's profile this time.
    ASSERT_TRUE(Tap(game, FirstFriend + "InfoButton"));
    ASSERT_TRUE(LiveGame::Poll([&] { return game.Text(Profile + "Name") == b.name; }, 10000));
    ASSERT_TRUE(Tap(game, Profile + "Buttons/GiftButton"));
    ASSERT_TRUE(game.WaitShown(Gift + "ConfirmButton"));
    EXPECT_EQ(game.Text(Gift + "Field/Input"), "") << "the last amount is not offered again";
    ASSERT_TRUE(game.Type(Gift + "Field/Input", "250"));
    ASSERT_TRUE(Tap(game, Gift + "ConfirmButton"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Gift + "ConfirmButton"); }, 5000))
        << game.Log(40).toStdString();
    Tap(game, Profile + "CloseButton");
    EXPECT_TRUE(LiveGame::Poll([&] { return game.Text(Social + "Me/Figures/Balance/Value") == "1650"; }, 5000))
        << game.Text(Social + "Me/Figures/Balance/Value").toStdString();

    // Two demo players more, for a list of several rows.
    for (const QString& other : {QStringLiteral("词友1"), QStringLiteral("词友2")}) {
        EXPECT_TRUE(Follow(game, other)) << other.toStdString() << "\n" << game.Log(40).toStdString();
        CloseProfileAndList(game);
    }
    EXPECT_TRUE(LiveGame::Poll([&] { return game.Text(Social + "Me/Figures/Followees/Value") == "3"; }, 5000));
    game.Screenshot("social-tab");
    game.StopClient();

    Player b2;
    ASSERT_TRUE(OpenSocialTab(game, "13900000162", &b2, &error, deviceB.path())) << error.toStdString();
    // 70 % of each gift: 70 of the 100 and 175 of the 250.
    EXPECT_EQ(b2.balance, "2245");
    ASSERT_TRUE(Tap(game, Social + "Header/MessageButton"));
    const QString message = Inbox + "Scroll/List/MessageItem(Clone)/";
    ASSERT_TRUE(game.WaitShown(message + "Content")) << game.Log(40).toStdString();
    // Newest first: the first row is the second gift.
    const QString text = game.Text(message + "Content");
    EXPECT_TRUE(text.contains(a.name) && text.contains("赠送给你175文气")) << text.toStdString();
    EXPECT_FALSE(game.Text(message + "Time").isEmpty());
    game.Screenshot("inbox");
}

} // namespace

#include "support/ScreenFixture.h"

#include "data/AccountChangedEventArgs.h"
#include "lists/CommonListForm.h"
#include "market/MainForm.h"
#include "social/FriendListItem.h"
#include "social/InformationForm.h"
#include "social/MainSocialTab.h"
#include "social/OneInputForm.h"
#include "social/UserInfoForm.h"
#include "ui/EventListener.h"

#include <algorithm>
#include <ctime>

namespace {

using namespace com::brindlecove::grpc::service;

// Assets may stay zero where a test looks only at names and ids; the search test passes them
// because a result row prints them.
AccountBrief User(int id, const char* name, int64_t assets = 0)
{
    AccountBrief user;
    user.set_id(id);
    user.set_name(name);
    user.set_assets(assets);
    return user;
}

// Keeps the order of the braces, which the tests of the list order rely on, and fills nothing but
// the content.
UserPage Page(std::initializer_list<AccountBrief> users)
{
    UserPage page;
    for (const AccountBrief& user : users)
        *page.add_content() = user;
    return page;
}

// The social tab inside the main form, against the fake server.
class SocialTabTest : public ScreenFixture
{
  protected:
    // Scripts what the own card shows besides the followee count. myFollowee is left to each test
    // and must be set before ShowSocialTab; without a script the fake server answers it with OK
    // and an empty page.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Connect();
        AccountInfo me;
        me.set_id(12);
        me.set_name("词友12");
        // Amounts travel in thousandths, so this is the 1900 that the card is expected to show.
        me.set_balance(1900000);
        server.SetReply("getInfo", me);
        Num followers;
        followers.set_value(5);
        server.SetReply("myFollower", followers);
    }

    // Returns null if the main form did not open, so callers assert on the result before they use
    // it. The tab belongs to the form kept in main.
    MainSocialTab* ShowSocialTab()
    {
        main = Open<MainForm>();
        if (!main)
            return nullptr;
        // The bar takes touches once the form is laid out.
        Frame();
        Click(TabNode("", "Bottom/4"));
        // Callers read the list without waiting, so the switch and its fetch have to be worked off
        // before this returns.
        Frame();
        return &main->SocialTab();
    }
    // A node of the main form; with `tab`, of that tab's view.
    QQuickItem* TabNode(const QString& tab, const QString& path) const
    {
        // An empty tab keeps the path relative to the form itself, which is how the bottom bar is
        // reached. With a tab, "MainSocialTab" and "Me/Name" become
        // "Content/MainSocialTab/Me/Name".
        return FormNode("MainForm", tab.isEmpty() ? path : "Content/" + tab + "/" + path);
    }
    QQuickItem* Social(const QString& path) const { return TabNode("MainSocialTab", path); }
    // Reads the same part of every row in the order of Items(), so one comparison checks count,
    // order and text together.
    QStringList ItemTexts(MainSocialTab* tab, const char* part) const
    {
        QStringList texts;
        for (FriendListItem* item : tab->Items())
            texts << TextOf(engine::NodePath::Find(item->Root(), part));
        return texts;
    }

    // Null until ShowSocialTab has opened the form.
    MainForm* main = nullptr;
};

TEST_F(SocialTabTest, ListsTheFolloweesInServerOrderWithTheOwnCard)
{
    server.SetReply("myFollowee", Page({User(42, "墨客"), User(7, "听雨"), User(1234567, "词友1234567")}));

    MainSocialTab* tab = ShowSocialTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(ItemTexts(tab, "Name"), (QStringList{"墨客", "听雨", "词友1234567"}));
    // Padded to six digits, a longer id whole.
    EXPECT_EQ(ItemTexts(tab, "Id"), (QStringList{"ID 000042", "ID 000007", "ID 1234567"}));
    EXPECT_FALSE(Social("Friends/NoResultHint")->isVisible());
    EXPECT_EQ(Social("Friends/Scroll/List/FriendListItem(Clone)"), tab->Items()[0]->Root());

    EXPECT_EQ(TextOf(Social("Me/Name")), "词友12");
    EXPECT_EQ(TextOf(Social("Me/Id")), "ID 000012");
    EXPECT_EQ(TextOf(Social("Me/Figures/Balance/Value")), "1900");
    EXPECT_EQ(TextOf(Social("Me/Figures/Followees/Value")), "3");
    EXPECT_EQ(TextOf(Social("Me/Figures/Followers/Value")), "5");
    EXPECT_EQ(server.CallCount("myFollowee"), 1u);
}

TEST_F(SocialTabTest, APlayerWhoFollowsNobodySeesTheHintAndEachShowingFetchesAnew)
{
    server.SetReply("myFollowee", Page({User(42, "墨客")}));
    MainSocialTab* tab = ShowSocialTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->Items().size(), 1);

    // Swapping the reply changes nothing on screen by itself; only another fetch can pick it up.
    server.SetReply("myFollowee", UserPage());
    // Leaving for another tab and coming back is the second showing, hence two calls in all. The
    // old row must be gone afterwards, so the list is replaced and not added to.
    Click(TabNode("", "Bottom/1"));
    Click(TabNode("", "Bottom/4"));
    Frame();
    EXPECT_EQ(server.CallCount("myFollowee"), 2u);
    EXPECT_TRUE(tab->Items().isEmpty());
    EXPECT_TRUE(Social("Friends/NoResultHint")->isVisible());
    EXPECT_EQ(TextOf(Social("Me/Figures/Followees/Value")), "0");
}

TEST_F(SocialTabTest, AFailedFetchLeavesTheListAsItWas)
{
    server.SetReply("myFollowee", Page({User(42, "墨客"), User(7, "听雨")}));
    MainSocialTab* tab = ShowSocialTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->Items().size(), 2);

    server.SetStatus("myFollowee", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
    ui::Raise<AccountChangedEventArgs>();
    Frame();
    EXPECT_EQ(server.CallCount("myFollowee"), 2u);
    EXPECT_EQ(ItemTexts(tab, "Name"), (QStringList{"墨客", "听雨"}));
    EXPECT_FALSE(Social("Friends/NoResultHint")->isVisible());
}

TEST_F(SocialTabTest, SearchNeedsAKeywordAndClearsTheInputAsItStarts)
{
    server.SetReply("myFollowee", UserPage());
    ASSERT_NE(ShowSocialTab(), nullptr);

    // The input is still empty, so the click must end in a toast, with neither a request nor a
    // results form.
    Click(Social("Search/SearchButton"));
    EXPECT_EQ(Toasts(), QStringList{"请输入关键词"});
    EXPECT_EQ(server.CallCount("searchUser"), 0u);
    EXPECT_EQ(Shown<CommonListForm>(), nullptr);

    server.SetReply("searchUser", Page({User(42, "墨客", 2000000), User(43, "墨香", 150000000000)}));
    Type(Social("Search/Input"), "墨");
    Click(Social("Search/SearchButton"));
    // Checked before waiting for the results, so the input has to be cleared when the search
    // starts and not when its reply arrives.
    EXPECT_EQ(TextOf(Social("Search/Input")), "");
    ASSERT_TRUE(WaitFor([&] { return Shown<CommonListForm>() != nullptr; }));
    Frame();
    const auto requests = server.Requests<Pager>("searchUser");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].keyword(), "墨");
    // A search asks once, for page 0 with room for 99 users; the size check above rules out a
    // request for further pages.
    EXPECT_EQ(requests[0].page(), 0);
    EXPECT_EQ(requests[0].size(), 99);
    EXPECT_EQ(TextOf(FormNode("CommonListForm", "Window/Title")), "搜索结果");
    const QList<QQuickItem*> rows = Shown<CommonListForm>()->Rows();
    ASSERT_EQ(rows.size(), 2);
    // 150000000000 thousandths are 150000000, and 亿 stands for 100000000, which gives 1.5亿.
    EXPECT_EQ(TextOf(engine::NodePath::Find(rows[1], "Right")), "资产1.5亿");

    // A row opens that player's profile.
    UserDetailInfo profile;
    profile.set_id(42);
    profile.set_name("墨客");
    server.SetReply("getUser", profile);
    Click(engine::NodePath::Find(rows[0], "Button"));
    ASSERT_TRUE(WaitFor([&] { return Shown<UserInfoForm>() != nullptr; }));
    // The request tells which player was meant. The profile on screen could not, since the
    // scripted reply names 42 whatever id is asked for.
    ASSERT_EQ(server.Requests<Num>("getUser").size(), 1u);
    EXPECT_EQ(server.Requests<Num>("getUser")[0].value(), 42);
}

TEST_F(SocialTabTest, AFriendsButtonsOpenTheProfileAndTheGiftForThatPlayer)
{
    server.SetReply("myFollowee", Page({User(42, "墨客"), User(7, "听雨")}));
    MainSocialTab* tab = ShowSocialTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->Items().size(), 2);
    // Using the second row means that a button tied to the first player would show up as a wrong
    // name or id.
    QQuickItem* second = tab->Items()[1]->Root();

    Click(engine::NodePath::Find(second, "GiftButton"));
    ASSERT_TRUE(WaitFor([&] { return Shown<OneInputForm>() != nullptr; }));
    EXPECT_EQ(TextOf(FormNode("OneInputForm", "Card/Title")), "赠送货币");
    // The id is padded to six digits as in the list, here without the "ID " in front.
    EXPECT_EQ(TextOf(FormNode("OneInputForm", "Card/Hint")), "赠送给 听雨 (000007)\n扣除手续费30%");
    EXPECT_EQ(TextOf(FormNode("OneInputForm", "Card/Field/Label")), "金额");
    // The row's other button is on the main form, so the gift form is closed first.
    Shown<OneInputForm>()->Close(true);

    UserDetailInfo profile;
    profile.set_id(7);
    profile.set_name("听雨");
    server.SetReply("getUser", profile);
    Click(engine::NodePath::Find(second, "InfoButton"));
    ASSERT_TRUE(WaitFor([&] { return Shown<UserInfoForm>() != nullptr; }));
    ASSERT_EQ(server.Requests<Num>("getUser").size(), 1u);
    EXPECT_EQ(server.Requests<Num>("getUser")[0].value(), 7);
}

// The inbox: a page of the extension in one call, or on a server without it getMessages per index,
// newest first, several indexes at a time.
class InboxTest : public SocialTabTest
{
  protected:
    // Message times are shown in local time, so the zone is pinned to UTC+8 to get the same texts
    // on every machine. tzset makes the C library take up the changed variable.
    void SetUp() override
    {
        SocialTabTest::SetUp();
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    // The environment outlives the test, so the zone is taken out again, and tzset is needed once
    // more for that to take effect.
    void TearDown() override
    {
        qunsetenv("TZ");
        tzset();
        SocialTabTest::TearDown();
    }

    // An inbox of `count` messages: index 0 is the newest, "消息<count - 1>".
    void ServeMessages(int count)
    {
        // The request's value is the index. With a count of 3, index 0 gives n = 2: id 3, "消息2",
        // time 120000. Index 3 is out of range and leaves the content unset, which is the empty
        // reply that ends the client's fetching. The count is captured by value because the
        // handler runs long after this function has returned.
        server.SetHandler<Num, MessagePage>("getMessages", [count](const Num& request, MessagePage* reply) {
            reply->mutable_page()->set_page(request.value());
            reply->mutable_page()->set_totalpage(count);
            if (request.value() >= 0 && request.value() < count) {
                const int n = count - 1 - request.value();
                reply->mutable_content()->set_id(n + 1);
                reply->mutable_content()->set_content("消息" + std::to_string(n));
                reply->mutable_content()->set_time(int64_t(n) * 60000);
            }
            return grpc::Status::OK;
        });
    }
};

TEST_F(InboxTest, ShowsTheNewestMessagesUpToFiftyAndStopsAtTheFirstEmptyReply)
{
    server.SetReply("myFollowee", UserPage());
    ASSERT_NE(ShowSocialTab(), nullptr);
    struct Case
    {
        int messages;
        int rows;
        size_t requests;
    };
    // A batch asks ten indexes at once; the first empty reply ends the inbox.
    for (const Case c : {Case{0, 0, 10}, Case{1, 1, 10}, Case{10, 10, 20}, Case{60, 50, 50}}) {
        server.ClearRequests();
        ServeMessages(c.messages);
        Click(Social("Header/MessageButton"));
        ASSERT_TRUE(WaitFor([&] { return Shown<InformationForm>() != nullptr; })) << c.messages;
        InformationForm* inbox = Shown<InformationForm>();
        Frame();
        EXPECT_EQ(server.CallCount("getMessages"), c.requests) << c.messages;
        std::vector<int> asked;
        for (const Num& request : server.Requests<Num>("getMessages"))
            asked.push_back(request.value());
        std::sort(asked.begin(), asked.end());
        for (size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ(asked[i], int(i)) << c.messages;
        ASSERT_EQ(inbox->Messages().Count(), c.rows) << c.messages;
        EXPECT_EQ(inbox->Items().isEmpty(), c.rows == 0) << c.messages;
        EXPECT_EQ(FormNode("InformationForm", "Window/NoResultHint")->isVisible(), c.rows == 0) << c.messages;
        if (c.rows > 0) {
            const int newest = c.messages - 1;
            EXPECT_EQ(inbox->Items().front()->Content(), QStringLiteral("消息%1").arg(newest));
            // Scrolled to its end, the inbox shows the oldest message it kept.
            QMetaObject::invokeMethod(FormNode("InformationForm", "Window/Scroll/List"), "positionViewAtEnd");
            Frame();
            EXPECT_EQ(inbox->Items().back()->Content(), QStringLiteral("消息%1").arg(newest - c.rows + 1));
        }
        inbox->Close(true);
        Frame();
    }
}

TEST_F(InboxTest, TheExtensionHandsOutThePageInOneCallAndAnOlderOneFallsBack)
{
    using namespace zishi::ext::v1;
    server.SetReply("myFollowee", UserPage());
    ASSERT_NE(ShowSocialTab(), nullptr);
    gameData.marketExtension = true;
    ServeMessages(3);
    struct Case
    {
        const char* name;
        bool paged;
        size_t inboxCalls, indexCalls;
    };
    for (const Case c : {Case{"paged", true, 1, 0}, Case{"no paged inbox", false, 1, 10}}) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        if (c.paged)
            server.SetHandler<InboxRequest, Inbox>("inbox", [](const InboxRequest&, Inbox* reply) {
                for (int n = 18; n >= 0; --n) {
                    InboxMessage* message = reply->add_messages();
                    message->set_id(n + 1);
                    message->set_content("消息" + std::to_string(n));
                    message->set_time(int64_t(n) * 60000);
                }
                reply->set_total(19);
                return grpc::Status::OK;
            });
        else
            server.ResetScript("inbox");
        Click(Social("Header/MessageButton"));
        ASSERT_TRUE(WaitFor([&] { return Shown<InformationForm>() != nullptr; }));
        InformationForm* inbox = Shown<InformationForm>();
        Frame();
        EXPECT_EQ(server.CallCount("inbox"), c.inboxCalls);
        EXPECT_EQ(server.CallCount("getMessages"), c.indexCalls);
        ASSERT_EQ(inbox->Messages().Count(), c.paged ? 19 : 3);
        ASSERT_FALSE(inbox->Items().isEmpty());
        EXPECT_EQ(inbox->Items().front()->Content(), c.paged ? "消息18" : "消息2");
        // The oldest is the last row, shown once scrolled to the end.
        QMetaObject::invokeMethod(FormNode("InformationForm", "Window/Scroll/List"), "positionViewAtEnd");
        Frame();
        EXPECT_EQ(inbox->Items().back()->Content(), "消息0");
        EXPECT_EQ(inbox->Items().back()->Time(), "1970-01-01 08:00");
        if (c.paged) {
            const auto asked = server.Requests<InboxRequest>("inbox");
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].offset(), 0);
            EXPECT_EQ(asked[0].limit(), InformationForm::MaxMessages);
        }
        inbox->Close(true);
        Frame();
    }
}

TEST_F(InboxTest, EachMessageShowsItsTimeOnTheDevicesClock)
{
    // 2026-12-23 10:05 UTC is 18:05 in China.
    EXPECT_EQ(MessageItem::TimeText(1798020300000), "2026-12-23 18:05");
    // Zero is shown as a time like any other: midnight UTC plus eight hours.
    EXPECT_EQ(MessageItem::TimeText(0), "1970-01-01 08:00");
}

TEST_F(InboxTest, AFailureAfterSomeMessagesShowsThoseThatArrived)
{
    server.SetReply("myFollowee", UserPage());
    ASSERT_NE(ShowSocialTab(), nullptr);
    // The first index answers, the next one finds the server gone.
    server.SetHandler<Num, MessagePage>("getMessages", [](const Num& request, MessagePage* reply) {
        if (request.value() > 0)
            return grpc::Status(grpc::StatusCode::UNAVAILABLE, "down");
        reply->mutable_content()->set_content("词友7（000007）赠送给你70文气");
        return grpc::Status::OK;
    });

    Click(Social("Header/MessageButton"));
    ASSERT_TRUE(WaitFor([&] { return Shown<InformationForm>() != nullptr; }));
    InformationForm* inbox = Shown<InformationForm>();
    ASSERT_EQ(inbox->Items().size(), 1);
    EXPECT_EQ(inbox->Items()[0]->Content(), "词友7（000007）赠送给你70文气");
    EXPECT_FALSE(FormNode("InformationForm", "Window/NoResultHint")->isVisible());
}

} // namespace

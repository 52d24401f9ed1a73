#include "support/ScreenFixture.h"

#include "market/MainForm.h"
#include "social/GiftFlow.h"
#include "social/MainSocialTab.h"
#include "social/OneInputForm.h"
#include "social/UserInfoForm.h"

namespace {

using namespace com::brindlecove::grpc::service;

// Assets are in thousandths of the shown unit, and isFollow is 0 when the viewer does not follow
// the player.
UserDetailInfo Profile(int id, const char* name, int64_t assets, int isFollow)
{
    UserDetailInfo user;
    user.set_id(id);
    user.set_name(name);
    user.set_assets(assets);
    user.set_isfollow(isFollow);
    return user;
}

Code Answer(int code)
{
    Code reply;
    reply.set_code(code);
    return reply;
}

class ProfileTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Connect();
    }

    UserInfoForm* OpenProfile(int id)
    {
        UserInfoForm* form = Open<UserInfoForm>(id);
        Frame();
        return form;
    }
    QQuickItem* Node(const QString& path) const { return FormNode("UserInfoForm", path); }
    QString FollowLabel() const { return TextOf(Node("Card/Buttons/FollowButton/Label")); }
};

TEST_F(ProfileTest, ShowsThePlayerWithASixDigitIdAndTheirAssets)
{
    server.SetReply("getUser", Profile(7, "墨客", 123456789, 0));
    ASSERT_NE(OpenProfile(7), nullptr);
    ASSERT_EQ(server.Requests<Num>("getUser").size(), 1u);
    EXPECT_EQ(server.Requests<Num>("getUser")[0].value(), 7);
    EXPECT_EQ(TextOf(Node("Card/Name")), "墨客");
    EXPECT_EQ(TextOf(Node("Card/IdRow/Id")), "000007");
    // 123456789 thousandths are 123456.789, which is 12.3456789 in units of ten thousand and
    // 12.346 after rounding to three decimals.
    EXPECT_EQ(TextOf(Node("Card/Assets/Value")), "12.346万");
    EXPECT_EQ(FollowLabel(), "关注");

    // The profile's gift button opens the same gift dialog as the list's.
    Click(Node("Card/Buttons/GiftButton"));
    ASSERT_TRUE(WaitFor([&] { return Shown<OneInputForm>() != nullptr; }));
    EXPECT_EQ(TextOf(FormNode("OneInputForm", "Card/Hint")), "赠送给 墨客 (000007)\n扣除手续费30%");
}

TEST_F(ProfileTest, FollowThenUnfollowTogglesTheLabelAndReloadsTheOpenSocialTab)
{
    UserPage none;
    UserPage one;
    AccountBrief brief;
    brief.set_id(7);
    brief.set_name("墨客");
    *one.add_content() = brief;
    server.SetReply("myFollowee", none);
    MainForm* main = Open<MainForm>();
    ASSERT_NE(main, nullptr);
    Frame();
    Click(FormNode("MainForm", "Bottom/4"));
    ASSERT_TRUE(main->SocialTab().Items().isEmpty());

    server.SetReply("getUser", Profile(7, "墨客", 0, 0));
    ASSERT_NE(OpenProfile(7), nullptr);
    server.SetReply("myFollowee", one);
    Click(Node("Card/Buttons/FollowButton"));
    EXPECT_EQ(FollowLabel(), "取消关注");
    ASSERT_EQ(main->SocialTab().Items().size(), 1);
    EXPECT_EQ(main->SocialTab().Items()[0]->UserId(), 7);

    server.SetReply("myFollowee", none);
    Click(Node("Card/Buttons/FollowButton"));
    EXPECT_EQ(FollowLabel(), "关注");
    EXPECT_TRUE(main->SocialTab().Items().isEmpty());

    std::vector<std::string> changes;
    for (const std::string& method : server.CallOrder())
        if (method == "follow" || method == "unFollow")
            changes.push_back(method);
    EXPECT_EQ(changes, (std::vector<std::string>{"follow", "unFollow"}));
    EXPECT_EQ(server.Requests<Num>("follow")[0].value(), 7);
    EXPECT_EQ(server.Requests<Num>("unFollow")[0].value(), 7);
    EXPECT_EQ(server.CallCount("getUser"), 1u) << "a change does not fetch the profile again";
    EXPECT_EQ(server.CallCount("myFollowee"), 3u);
}

TEST_F(ProfileTest, ARefusedFollowKeepsTheStateAndSaysWhy)
{
    struct Case
    {
        int code;
        QString toast;
    };
    // Codes 1 and 13 are the server's refusals, each with its own text; the label and the stored
    // state must end as they were.
    for (const Case& c : {Case{1, "你不能关注自己"}, Case{13, "目标不存在"}}) {
        server.SetReply("getUser", Profile(12, "词友12", 0, 0));
        server.SetReply("follow", Answer(c.code));
        // Toasts add up over the cases, so mid(before) below leaves just those of the current one.
        const int before = Toasts().size();
        UserInfoForm* form = OpenProfile(12);
        ASSERT_NE(form, nullptr);
        Click(Node("Card/Buttons/FollowButton"));
        EXPECT_EQ(Toasts().mid(before), QStringList{c.toast}) << c.code;
        EXPECT_EQ(FollowLabel(), "关注") << c.code;
        EXPECT_EQ(form->UserInfo().isfollow(), 0) << c.code;
        form->Close(true);
        Frame();
    }
}

TEST_F(ProfileTest, UntilThisOpeningsProfileArrivesFollowAndGiftDoNothing)
{
    // Player 7 is followed, so leftover state would make the follow button send unFollow for
    // player 8; that is why both calls are counted below.
    server.SetReply("getUser", Profile(7, "墨客", 0, 1));
    UserInfoForm* form = OpenProfile(7);
    ASSERT_NE(form, nullptr);
    form->Close(true);
    Frame();

    server.SetStatus("getUser", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
    // With getUser failing, nothing replaces what was loaded for player 7, so the opening itself
    // has to clear it.
    form = OpenProfile(8);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsLoaded());
    EXPECT_EQ(TextOf(Node("Card/Name")), "") << "the last player's profile is not shown for this one";
    Click(Node("Card/Buttons/FollowButton"));
    Click(Node("Card/Buttons/GiftButton"));
    Frame();
    EXPECT_EQ(server.CallCount("follow") + server.CallCount("unFollow"), 0u);
    EXPECT_EQ(Shown<OneInputForm>(), nullptr);
}

// The gift dialog, from its opening to the server's answer.
class GiftTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Connect();
    }

    OneInputForm* OpenGift(int id, const QString& name)
    {
        GiftFlow::Open(id, name);
        if (!WaitFor([&] { return Shown<OneInputForm>() != nullptr; }))
            return nullptr;
        Frame();
        return Shown<OneInputForm>();
    }
    // Lets a closing fade run out, so the dialog can open again.
    void FadeOut()
    {
        Step(0.1f, 5);
        Frame();
    }
    QQuickItem* Input() const { return FormNode("OneInputForm", "Card/Field/Input"); }
    QQuickItem* Confirm() const { return FormNode("OneInputForm", "Card/ConfirmButton"); }
};

TEST_F(GiftTest, OnlyAmountsFromOneHundredToAMillionWithAtMostThreeDecimalsAreSent)
{
    struct Case
    {
        QString text;
        // Thousandths expected in the request, or empty when the text must be refused.
        std::optional<int64_t> sent;
    };
    // Both limits are allowed: 100 and 1000000 go out, 99.999 and 1000000.001 do not. A fourth
    // decimal is refused, not rounded away. 500000.001 must become exactly 500000001, more digits
    // than a 32-bit float can hold.
    const Case cases[] = {
        {"99.999", {}},
        {"100", 100000},
        {"100.0001", {}},
        {"123.456", 123456},
        {"123.4567", {}},
        {"123456.789", 123456789},
        {"500000.001", 500000001},
        {"1000000", 1000000000},
        {"1000000.001", {}},
        {"", {}},
        {"abc", {}},
    };
    for (const Case& c : cases) {
        server.ClearRequests();
        OneInputForm* form = OpenGift(42, "墨客");
        ASSERT_NE(form, nullptr) << c.text.toStdString();
        const int before = Toasts().size();
        // Set, not typed: the check must hold whatever reaches the field.
        Input()->setProperty("text", c.text);
        Click(Confirm());
        const auto gifts = server.Requests<GiveMoneyInfo>("giveMoney");
        if (c.sent) {
            ASSERT_EQ(gifts.size(), 1u) << c.text.toStdString();
            EXPECT_EQ(gifts[0].id(), 42);
            EXPECT_EQ(gifts[0].amount(), *c.sent) << c.text.toStdString();
            EXPECT_EQ(Toasts().mid(before), QStringList{"操作成功"}) << c.text.toStdString();
            EXPECT_TRUE(form->IsClosing()) << c.text.toStdString();
        } else {
            EXPECT_TRUE(gifts.empty()) << c.text.toStdString();
            EXPECT_EQ(Toasts().mid(before), QStringList{"金额不正确"}) << c.text.toStdString();
            EXPECT_FALSE(form->IsClosing()) << c.text.toStdString();
            // A refusal leaves the dialog open, so it is closed by hand; in the accepted case it
            // is already closing.
            form->Close(true);
        }
        FadeOut();
    }
}

TEST_F(GiftTest, TheFieldTakesOnlyWhatAnAmountIsMadeOf)
{
    ASSERT_NE(OpenGift(42, "墨客"), nullptr);
    // Typed through the field's own filter, unlike the property set above: the letters and the
    // minus sign are dropped, and 1, 2, 3, the point and 5 remain.
    Type(Input(), "1a2-3.5x");
    EXPECT_EQ(TextOf(Input()), "123.5");
}

TEST_F(GiftTest, ARefusedGiftKeepsTheDialogAndItsText)
{
    server.SetReply("giveMoney", Answer(4));
    OneInputForm* form = OpenGift(42, "墨客");
    ASSERT_NE(form, nullptr);
    Type(Input(), "500");
    Click(Confirm());
    EXPECT_EQ(Toasts(), QStringList{"文气不足"});
    EXPECT_FALSE(form->IsClosing());
    EXPECT_EQ(TextOf(Input()), "500");
    // The amount was valid and did reach the server, so the refusal comes from its answer and not
    // from the local check.
    EXPECT_EQ(server.CallCount("giveMoney"), 1u);
}

TEST_F(GiftTest, ADoubleTapSendsOneGift)
{
    ASSERT_NE(OpenGift(42, "墨客"), nullptr);
    Type(Input(), "100");
    Click(Confirm());
    // No fade has been run out between the clicks, so the second one belongs to the same opening
    // and must be ignored.
    Click(Confirm());
    Frame();
    EXPECT_EQ(server.CallCount("giveMoney"), 1u);
}

TEST_F(GiftTest, EachOpeningStartsEmptyWhateverWasTypedForTheLastPlayer)
{
    ASSERT_NE(OpenGift(42, "墨客"), nullptr);
    Type(Input(), "900");
    Shown<OneInputForm>()->Close();
    FadeOut();

    ASSERT_NE(OpenGift(7, "听雨"), nullptr);
    EXPECT_EQ(TextOf(Input()), "");
    EXPECT_EQ(TextOf(FormNode("OneInputForm", "Card/Hint")), "赠送给 听雨 (000007)\n扣除手续费30%");
    // The field is empty, so the local check refuses; a leftover 900 would have been sent to
    // player 7.
    Click(Confirm());
    EXPECT_EQ(server.CallCount("giveMoney"), 0u);
}

} // namespace

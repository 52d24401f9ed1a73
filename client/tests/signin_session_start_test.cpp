#include "signin_fixture.h"

#include "app/ProcedureMenu.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "framework/ProcedureComponent.h"
#include "net/RpcComponent.h"
#include "platform/GameAnalytics.h"
#include "platform/StoreAnalytics.h"
#include "signin/SessionStart.h"
#include "support/FakeGameServer.h"

#include <QCoro/QCoroTask>

#include <algorithm>

namespace {

using AccountInfo = AccountClient::AccountInfo;
using AllTopicInfo = TopicClient::AllTopicInfo;
using Code = AccountClient::Code;
using Token = AccountClient::Token;
using Void = AccountClient::Void;

// Written by both recorders and read by the tests; it belongs to the fixture because the recorders
// themselves are handed over to SetInstance().
struct Reported
{
    QString profileId;
    QString storeUser;
};

class RecordingGameAnalytics : public platform::GameAnalytics
{
  public:
    explicit RecordingGameAnalytics(Reported& reported) : m_Reported(reported) {}
    void Start(const QString&, const QString&) override {}
    void SetProfileId(const QString& profileId) override { m_Reported.profileId = profileId; }

  private:
    Reported& m_Reported;
};

class RecordingStoreAnalytics : public platform::StoreAnalytics
{
  public:
    explicit RecordingStoreAnalytics(Reported& reported) : m_Reported(reported) {}
    void Start(const QString&, const QString&, const QString&) override {}
    void SetUser(const QString& userId) override { m_Reported.storeUser = userId; }

  private:
    Reported& m_Reported;
};

// Keeps the given order and repeated ids, both of which the tests rely on. The pair {2, 3} becomes
// a topic with id 2 under parent 3.
AllTopicInfo Catalogue(std::initializer_list<std::pair<int, int>> idAndParent)
{
    AllTopicInfo reply;
    for (const auto& [id, parent] : idAndParent) {
        auto* topic = reply.add_content();
        topic->set_id(id);
        topic->set_parentid(parent);
        topic->set_name("topic " + std::to_string(id));
    }
    return reply;
}

// The calls of one start: the sign-in, then what the main screens need, all sent at once.
std::vector<std::string> Sorted(std::vector<std::string> calls)
{
    if (!calls.empty())
        std::sort(calls.begin() + 1, calls.end());
    return calls;
}
const std::vector<std::string> AllCalls = {"auth", "assetHistory", "getAllTopicInfo", "getInfo", "positions"};

// Returns ids in list order with duplicates kept, so one comparison checks content, order and
// repetition.
std::vector<int> Ids(const std::vector<std::shared_ptr<GameDataComponent::TopicInfo>>& topics)
{
    std::vector<int> ids;
    for (const auto& topic : topics)
        ids.push_back(topic->id());
    return ids;
}

class SessionStartTest : public SignInFixture
{
  protected:
    void SetUp() override
    {
        SignInFixture::SetUp();
        std::vector<std::unique_ptr<fw::ProcedureBase>> procedures;
        procedures.push_back(std::make_unique<ProcedureMenu>());
        ASSERT_TRUE(procedureComponent.Initialize(std::move(procedures), typeid(ProcedureMenu)));
        menu = procedureComponent.GetProcedure<ProcedureMenu>();
        GameEntry::Procedure = &procedureComponent;
        GameEntry::RpcComponent = &rpc;
        GameEntry::GameData = &gameData;
        platform::GameAnalytics::SetInstance(std::make_unique<RecordingGameAnalytics>(reported));
        platform::StoreAnalytics::SetInstance(std::make_unique<RecordingStoreAnalytics>(reported));

        Code ok;
        ok.set_code(0);
        server.SetReply("auth", ok);
        AccountInfo account;
        account.set_id(4207);
        account.set_name("墨客");
        server.SetReply("getInfo", account);
        // Parents 0 and -1 mark top-level topics. Id 2 comes twice, under parents 1 and 3, to test
        // lists and map with a repeated id.
        server.SetReply("getAllTopicInfo", Catalogue({{1, 0}, {2, 1}, {3, -1}, {4, 1}, {2, 3}}));
        server.Start();

        // The menu procedure opens the login form, as at every return to the login screen.
        ASSERT_TRUE(procedureComponent.StartProcedure());
        ASSERT_TRUE(WaitFor([&] { return Shown<LoginForm>("LoginForm") != nullptr; }));
        login = Shown<LoginForm>("LoginForm");
    }

    void TearDown() override
    {
        server.Stop();
        // The recorders hold a reference to reported, which dies with the fixture, so they are
        // replaced while it still exists.
        platform::GameAnalytics::SetInstance(std::make_unique<platform::LogGameAnalytics>());
        platform::StoreAnalytics::SetInstance(std::make_unique<platform::LogStoreAnalytics>());
        GameEntry::Procedure = nullptr;
        GameEntry::RpcComponent = nullptr;
        GameEntry::GameData = nullptr;
        SignInFixture::TearDown();
    }

    void StoreToken(const QString& token)
    {
        settings->SetString(LoginForm::TokenKey, token);
        settings->Save();
    }

    void PressStart() { Click(FormNode("LoginForm", "Buttons/StartButton")); }

    FakeGameServer server;
    fw::ProcedureComponent procedureComponent;
    RpcComponent rpc;
    GameDataComponent gameData;
    Reported reported;
    ProcedureMenu* menu = nullptr;
    LoginForm* login = nullptr;
};

TEST_F(SessionStartTest, SignsInFillsTheStoreAndStarts)
{
    StoreToken("tok-Ω-1");
    auto oldSection = std::make_shared<GameDataComponent::TopicInfo>();
    oldSection->set_id(99);
    gameData.firstTopicList.push_back(oldSection);
    gameData.topicMap[99] = oldSection;

    PressStart();

    EXPECT_TRUE(menu->isStart);
    // After the sign-in everything else at once, the extension's asset line and positions too: this
    // server answers that it has no extension.
    EXPECT_EQ(Sorted(server.CallOrder()), AllCalls);
    EXPECT_FALSE(gameData.marketExtension);
    EXPECT_EQ(gameData.startGrowth, nullptr);
    const auto auth = server.Requests<Token>("auth");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(auth[0].token(), "tok-Ω-1");
    EXPECT_EQ(auth[0].id(), "") << "the channel, not the request, carries the account";

    ASSERT_NE(gameData.accountInfo, nullptr);
    EXPECT_EQ(gameData.accountInfo->id(), 4207);
    EXPECT_EQ(reported.profileId, "4207");
    EXPECT_EQ(reported.storeUser, "4207");

    EXPECT_EQ(Ids(gameData.firstTopicList), (std::vector<int>{1, 3}));
    EXPECT_EQ(Ids(gameData.secondTopicList), (std::vector<int>{2, 4, 2}));
    ASSERT_EQ(gameData.topicMap.count(2), 1u);
    EXPECT_EQ(gameData.topicMap[2]->parentid(), 3) << "the later of two equal ids wins in the map";
    EXPECT_EQ(gameData.topicMap.count(99), 1u) << "ids no longer sent still resolve";
    EXPECT_EQ(gameData.topicMap.size(), 5u);

    EXPECT_TRUE(Log::LastLines(20).join('\n').contains("login success"));
    EXPECT_FALSE(Log::LastLines(200).join('\n').contains("tok-Ω-1"));
    EXPECT_EQ(Reloaded()->GetString(LoginForm::TokenKey), "tok-Ω-1");
}

TEST_F(SessionStartTest, AnEmptyStoredTokenStillAsksAndTheRefusalDeletesIt)
{
    Code refused;
    refused.set_code(Constant::Param);
    server.SetReply("auth", refused);
    // The setting exists although its value is empty, and it is the existence that chooses between
    // auth and the phone sign-in.
    StoreToken("");

    PressStart();

    const auto auth = server.Requests<Token>("auth");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(auth[0].token(), "");
    EXPECT_EQ(server.CallOrder(), std::vector<std::string>{"auth"});
    EXPECT_FALSE(menu->isStart);
    EXPECT_FALSE(settings->HasSetting(LoginForm::TokenKey));
    EXPECT_FALSE(Reloaded()->HasSetting(LoginForm::TokenKey)) << "the deletion is saved";
    ASSERT_FALSE(Toasts().isEmpty());
    EXPECT_EQ(Toasts().last(), "登录已失效，请重新登录");
    EXPECT_EQ(gameData.accountInfo, nullptr);

    // Without the token, the next press asks for a phone sign-in instead.
    PressStart();
    EXPECT_EQ(server.CallCount("auth"), 1u);
    EXPECT_TRUE(WaitFor([&] { return Shown<PhoneLoginForm>("PhoneLoginForm") != nullptr; }));
}

TEST_F(SessionStartTest, ATransportFailureStopsAtItsStepAndKeepsTheToken)
{
    struct Case
    {
        const char* method; // failing call, or "" for no server at all
        std::vector<std::string> calls;
        const char* logged;
        bool accountReplaced;
    };
    const Case cases[] = {
        {"", {}, "Account/auth", false},
        {"auth", {"auth"}, "Account/auth", false},
        {"getInfo", AllCalls, "Account/getInfo", false},
        {"getAllTopicInfo", AllCalls, "Topic/getAllTopicInfo", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.method ? c.method : "no server");
        StoreToken("kept");
        auto previousAccount = std::make_shared<AccountInfo>();
        previousAccount->set_id(1);
        gameData.accountInfo = previousAccount;
        auto section = std::make_shared<GameDataComponent::TopicInfo>();
        section->set_id(77);
        gameData.firstTopicList = {section};
        gameData.secondTopicList.clear();
        server.ClearRequests();
        if (*c.method) {
            if (!server.IsRunning())
                server.Start();
            server.QueueStatus(c.method, grpc::Status(grpc::StatusCode::UNAVAILABLE, "down for the test"));
        } else {
            server.Stop();
        }

        PressStart();

        EXPECT_FALSE(menu->isStart);
        EXPECT_EQ(Sorted(server.CallOrder()), c.calls);
        EXPECT_EQ(Reloaded()->GetString(LoginForm::TokenKey), "kept");
        const QString log = Log::LastLines(5).join('\n');
        EXPECT_TRUE(log.contains("[ERROR]") && log.contains(c.logged)) << log.toStdString();
        ASSERT_NE(gameData.accountInfo, nullptr);
        EXPECT_EQ(gameData.accountInfo->id(), c.accountReplaced ? 4207 : 1);
        EXPECT_EQ(Ids(gameData.firstTopicList), std::vector<int>{77}) << "the catalogue is kept";
        EXPECT_TRUE(login->Available()) << "the player stays on the login screen";
    }

    // Start works again once the server answers.
    server.Start();
    PressStart();
    EXPECT_TRUE(menu->isStart);
}

} // namespace

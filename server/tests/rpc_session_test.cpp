#include <grpcpp/generic/generic_stub.h>
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "ResultCode.h"
#include "support/RpcWorld.h"

namespace {
// Calls a method by its full name with an empty request, the way a client that skipped sign-in would.
grpc::StatusCode CallByName(const std::shared_ptr<grpc::Channel>& channel, const std::string& method)
{
    grpc::GenericStub stub(channel);
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    grpc::Slice empty(std::string{});
    grpc::ByteBuffer request(&empty, 1), response;
    std::promise<grpc::Status> done;
    stub.UnaryCall(&ctx, method, grpc::StubOptions(), &request, &response,
                   [&](grpc::Status s) { done.set_value(std::move(s)); });
    return done.get_future().get().error_code();
}
} // namespace

TEST(Sessions, EveryMethodButAuthNeedsASignedInConnection)
{
    RpcWorld w("127.0.0.141");
    ASSERT_GT(w.port, 0);
    auto c = w.Connect();
    // Every method of every service in the protocol, so a method added later cannot skip the check.
    const google::protobuf::FileDescriptor* file = pb::Token::descriptor()->file();
    std::set<std::string> swept;
    for (int i = 0; i < file->service_count(); ++i) {
        const google::protobuf::ServiceDescriptor* service = file->service(i);
        for (int j = 0; j < service->method_count(); ++j) {
            const std::string name = "/" + service->full_name() + "/" + service->method(j)->name();
            if (service->method(j)->name() == "auth")
                continue;
            swept.insert(service->name());
            EXPECT_EQ(CallByName(c.channel, name), grpc::StatusCode::UNAUTHENTICATED) << name;
        }
    }
    EXPECT_EQ(swept, (std::set<std::string>{"Account", "Order", "Stock", "Topic"}));
    EXPECT_EQ(w.game->Stocks().size(), 0u);
    EXPECT_EQ(w.game->MoneyTotals().granted, 0) << "no account was created on the way";

    // The test's store would take the over-long token: only the length limit refuses it.
    for (const std::string& token : {std::string(), std::string("forged"), "token-" + std::string(507, '1')})
        EXPECT_EQ(c.Auth(token), ResultCode::TargetNotFound) << token.size() << " bytes";
    EXPECT_NE(c.Auth(std::string(100'000, 'x')), 0) << "a request over the message limit";
    EXPECT_EQ(c.Auth("token-13900001111"), 0);
    grpc::ClientContext ctx;
    pb::AccountInfo info;
    ASSERT_TRUE(c.account->getInfo(&ctx, pb::Void(), &info).ok());
    EXPECT_EQ(info.phone(), "13900001111");
    EXPECT_EQ(info.balance(), 2'000'000);

    // A refused sign-in on the same connection ends the earlier one.
    EXPECT_EQ(c.Auth("forged"), ResultCode::TargetNotFound);
    grpc::ClientContext again;
    EXPECT_EQ(c.account->getInfo(&again, pb::Void(), &info).error_code(), grpc::StatusCode::UNAUTHENTICATED);
}

TEST(Sessions, EachConnectionActsForItsOwnPlayer)
{
    RpcWorld w("127.0.0.142");
    auto a = w.SignedIn("13900000001");
    auto b = w.SignedIn("13900000002");
    auto fresh = w.Connect();
    auto idOf = [](RpcWorld::Client& c) {
        grpc::ClientContext ctx;
        pb::AccountInfo info;
        c.account->getInfo(&ctx, pb::Void(), &info);
        return info.id();
    };
    EXPECT_EQ(idOf(a), 1);
    EXPECT_EQ(idOf(b), 2);
    EXPECT_EQ(idOf(fresh), 0) << "a new connection must sign in again";

    grpc::ClientContext ctx;
    pb::GiveMoneyInfo gift;
    gift.set_id(2);
    gift.set_amount(100'000);
    pb::Code code;
    ASSERT_TRUE(a.account->giveMoney(&ctx, gift, &code).ok());
    EXPECT_EQ(code.code(), 0);
    EXPECT_EQ(w.game->Balance(1), 1'900'000);
    EXPECT_EQ(w.game->Balance(2), 2'070'000);

    // The client's start-up calls answer on a signed-in connection.
    grpc::ClientContext t;
    pb::AllTopicInfo topics;
    ASSERT_TRUE(a.topic->getAllTopicInfo(&t, pb::Void(), &topics).ok());
    int sections = 0;
    for (const auto& topic : topics.content())
        sections += topic.parentid() < 1;
    EXPECT_EQ(sections, 5);
    EXPECT_GT(topics.content_size(), 25);
    grpc::ClientContext s;
    pb::Num board;
    board.set_value(4);
    pb::BoardStaticsInfo stats;
    EXPECT_TRUE(a.topic->boardStatistic(&s, board, &stats).ok());
    grpc::ClientContext g;
    pb::Num missing;
    missing.set_value(12345);
    pb::StockDetail d;
    EXPECT_EQ(a.stock->getStock(&g, missing, &d).error_code(), grpc::StatusCode::NOT_FOUND);
}

TEST(Sessions, ABindingIsDroppedWhenItsTokenStopsBeingValid)
{
    int64_t now = 0;
    bool valid = true;
    Sessions sessions(
        [&](const std::string&) -> std::optional<std::string> {
            if (valid)
                return std::string("13900000009");
            return std::nullopt;
        },
        std::chrono::minutes(1), 2, [&] { return now; });
    sessions.Bind("ipv4:127.0.0.1:5000", 7, "t", "13900000009");
    EXPECT_EQ(sessions.Lookup("ipv4:127.0.0.1:5000"), 7);
    valid = false;
    now += 59'000;
    EXPECT_EQ(sessions.Lookup("ipv4:127.0.0.1:5000"), 7) << "checked again only after the interval";
    now += 1'000;
    EXPECT_EQ(sessions.Lookup("ipv4:127.0.0.1:5000"), std::nullopt);

    // The table keeps the most recently used bindings when it is full.
    valid = true;
    sessions.Bind("a", 1, "t", "13900000009");
    now += 1;
    sessions.Bind("b", 2, "t", "13900000009");
    now += 1;
    sessions.Lookup("a");
    sessions.Bind("c", 3, "t", "13900000009");
    EXPECT_EQ(sessions.Size(), 2u);
    EXPECT_EQ(sessions.Lookup("b"), std::nullopt);
    EXPECT_EQ(sessions.Lookup("a"), 1);
}

TEST(RpcServer, ASecondServerCannotShareThePort)
{
    RpcWorld w("127.0.0.145");
    ASSERT_GT(w.port, 0);
    GameWorld other;
    RpcServer second(*other.game, w.sessions);
    EXPECT_EQ(second.Start("127.0.0.145", w.port), 0) << "it would take part of the players' connections";
    auto c = w.SignedIn("13900000005");
    EXPECT_EQ(w.game->MoneyTotals().granted, 2'000'000) << "the first server still answers";
}

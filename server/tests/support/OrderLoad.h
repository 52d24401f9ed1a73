#pragma once

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "main.grpc.pb.h"

// Players of the demo world trading against a real server, one connection and thread each: orders
// on the listed words, now and then a claim or a gift, remembering every order the server said it
// placed. After a crash, a second server on the same data must list every one of them.
class OrderLoad
{
  public:
    OrderLoad(std::string address, std::vector<std::string> tokens)
        : m_address(std::move(address)), m_tokens(std::move(tokens)), m_acked(m_tokens.size())
    {
    }
    ~OrderLoad() { Stop(); }

    void Start()
    {
        for (size_t p = 0; p < m_tokens.size(); ++p)
            m_threads.emplace_back([this, p] { Play(p); });
    }

    // Until `orders` were acknowledged, or ten seconds.
    void WaitFor(int orders) const
    {
        for (int i = 0; i < 200 && m_acknowledged < orders; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // No new calls; the ones in flight end as the server answers or fails them.
    void Stop()
    {
        m_stop = true;
        for (auto& t : m_threads)
            t.join();
        m_threads.clear();
    }

    int Acknowledged() const { return m_acknowledged; }

    // Signs every player in again at `address` and finds each acknowledged order in their list.
    void ExpectAllListed(const std::string& address) const
    {
        int found = 0;
        for (size_t p = 0; p < m_tokens.size(); ++p) {
            Client c(address);
            ASSERT_TRUE(c.Auth(m_tokens[p])) << "a token survives the restart";
            com::brindlecove::grpc::service::Pager pager;
            pager.set_size(99);
            com::brindlecove::grpc::service::OrderPage orders;
            auto ctx = c.Context();
            ASSERT_TRUE(c.order->listOrder(ctx.get(), pager, &orders).ok());
            std::multiset<Placed> stored;
            for (const auto& o : orders.content())
                stored.insert(Placed{o.type(), o.price(), o.amount()});
            for (const auto& a : m_acked[p]) {
                auto it = stored.find(a);
                EXPECT_NE(it, stored.end()) << "player " << p << " lost an acknowledged order";
                if (it != stored.end()) {
                    stored.erase(it);
                    ++found;
                }
            }
        }
        EXPECT_EQ(found, m_acknowledged.load());
    }

  private:
    struct Placed
    {
        int type;
        int64_t price, amount;
        bool operator<(const Placed& o) const
        {
            return std::tie(type, price, amount) < std::tie(o.type, o.price, o.amount);
        }
    };

    struct Client
    {
        std::shared_ptr<grpc::Channel> channel;
        std::unique_ptr<com::brindlecove::grpc::service::Account::Stub> account;
        std::unique_ptr<com::brindlecove::grpc::service::Stock::Stub> stock;
        std::unique_ptr<com::brindlecove::grpc::service::Order::Stub> order;

        explicit Client(const std::string& address)
        {
            grpc::ChannelArguments args;
            args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
            channel = grpc::CreateCustomChannel(address, grpc::InsecureChannelCredentials(), args);
            account = com::brindlecove::grpc::service::Account::NewStub(channel);
            stock = com::brindlecove::grpc::service::Stock::NewStub(channel);
            order = com::brindlecove::grpc::service::Order::NewStub(channel);
        }

        // A server that stopped answering must not hold the test.
        static std::unique_ptr<grpc::ClientContext> Context()
        {
            auto ctx = std::make_unique<grpc::ClientContext>();
            ctx->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
            return ctx;
        }

        bool Auth(const std::string& token)
        {
            for (int i = 0; i < 100; ++i) {
                grpc::ClientContext ctx;
                ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(1));
                com::brindlecove::grpc::service::Token t;
                t.set_token(token);
                com::brindlecove::grpc::service::Code code;
                grpc::Status s = account->auth(&ctx, t, &code);
                if (s.ok())
                    return code.code() == 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return false;
        }
    };

    void Play(size_t p)
    {
        namespace pb = com::brindlecove::grpc::service;
        Client c(m_address);
        if (!c.Auth(m_tokens[p]))
            return;
        std::mt19937 rng(static_cast<unsigned>(p));
        int placed = 0;
        {
            pb::Code reward;
            c.account->verifyReward(Client::Context().get(), pb::Void(), &reward);
        }
        while (!m_stop && placed < 80) {
            pb::Num n;
            n.set_value(std::uniform_int_distribution<int>(1, 3)(rng));
            pb::StockDetail d;
            if (!c.stock->getStock(Client::Context().get(), n, &d).ok())
                break;
            int type = d.myamount() > 0 && rng() % 2 ? 0 : 1;
            int64_t price = std::uniform_int_distribution<int64_t>(d.downlimit(), d.uplimit())(rng);
            pb::CreateOrderForm o;
            o.set_stockid(n.value());
            o.set_type(type);
            o.set_price(price);
            o.set_amount(type == 0 ? std::min<int64_t>(d.myamount(), 100) : 100);
            pb::Code code;
            if (!c.order->createOrder(Client::Context().get(), o, &code).ok())
                break;
            if (code.code() == 0) {
                m_acked[p].insert(Placed{type, price, o.amount()});
                ++placed;
                ++m_acknowledged;
            }
            if (rng() % 6 == 0) {
                // Any of the demo's words: those raising funds or preparing take it.
                pb::CreateClaimForm claim;
                claim.set_stockid(std::uniform_int_distribution<int>(1, 60)(rng));
                claim.set_price(100);
                claim.set_amount(100);
                if (!c.stock->claimStock(Client::Context().get(), claim, &code).ok())
                    break;
            }
            if (rng() % 5 == 0) {
                pb::GiveMoneyInfo gift;
                gift.set_id(std::uniform_int_distribution<int>(1, 20)(rng));
                gift.set_amount(100'000);
                if (!c.account->giveMoney(Client::Context().get(), gift, &code).ok())
                    break;
            }
        }
    }

    std::string m_address;
    std::vector<std::string> m_tokens;
    std::vector<std::multiset<Placed>> m_acked;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_acknowledged{0};
    std::vector<std::thread> m_threads;
};

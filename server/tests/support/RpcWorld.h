#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

#include "GameWorld.h"
#include "http/UploadGrants.h"
#include "main.grpc.pb.h"
#include "rpc/RpcServer.h"
#include "rpc/Sessions.h"

// A game served over gRPC on a loopback address of its own. A token "token-<phone>" signs in as
// that phone number; anything else is refused.
class RpcWorld : public GameWorld
{
  public:
    explicit RpcWorld(const std::string& host, ServerConfig config = Defaults())
        : GameWorld(std::move(config)), m_host(host), sessions([](const std::string& t) -> std::optional<std::string> {
              if (t.rfind("token-", 0) == 0 && t.size() > 6)
                  return t.substr(6);
              return std::nullopt;
          })
    {
        rpc = std::make_unique<RpcServer>(*game, sessions, RpcServer::Limits{}, &grants);
        port = rpc->Start(host, 0);
    }

    // The server was given the game and the sessions, so it goes first, while both still exist.
    ~RpcWorld() { rpc.reset(); }

    struct Client
    {
        std::shared_ptr<grpc::Channel> channel;
        std::unique_ptr<pb::Account::Stub> account;
        std::unique_ptr<pb::Stock::Stub> stock;
        std::unique_ptr<pb::Topic::Stub> topic;
        std::unique_ptr<pb::Order::Stub> order;

        int32_t Auth(const std::string& token)
        {
            grpc::ClientContext ctx;
            pb::Token t;
            t.set_token(token);
            pb::Code c;
            grpc::Status s = account->auth(&ctx, t, &c);
            // -1 marks a call that failed at the gRPC level, when the reply's code means nothing.
            return s.ok() ? c.code() : -1;
        }
    };

    // A client on its own connection (channels to one target would otherwise share one).
    Client Connect(grpc::ChannelArguments args = {})
    {
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        Client c;
        c.channel =
            grpc::CreateCustomChannel(m_host + ":" + std::to_string(port), grpc::InsecureChannelCredentials(), args);
        c.account = pb::Account::NewStub(c.channel);
        c.stock = pb::Stock::NewStub(c.channel);
        c.topic = pb::Topic::NewStub(c.channel);
        c.order = pb::Order::NewStub(c.channel);
        return c;
    }

    Client SignedIn(const std::string& phone, grpc::ChannelArguments args = {})
    {
        Client c = Connect(std::move(args));
        EXPECT_EQ(c.Auth("token-" + phone), 0);
        return c;
    }

    std::string m_host;
    Sessions sessions;
    UploadGrants grants{std::chrono::minutes(5), 2 * 1024 * 1024};
    std::unique_ptr<RpcServer> rpc;
    int port = 0;
};

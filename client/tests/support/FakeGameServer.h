#pragma once

#include "support/TestHost.h"

#include "market_ext.pb.h"

#include <google/protobuf/message.h>
#include <grpcpp/server.h>
#include <grpcpp/server_context.h>
#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// A real gRPC server on loopback implementing the four game services and the market extension.
// Each method answers as the test scripted it and records every request it received, in order.
// An extension method nobody scripted answers UNIMPLEMENTED, as a server without it does.
//
// Methods are named by their schema name ("getStock") or full path
// ("/com.brindlecove.grpc.service.Stock/getStock"). A script or read with the wrong message
// type, or an unknown method, throws std::invalid_argument so a typo fails loudly.
//
// How a call is answered, first match wins: hang; the next queued answer; the handler; the
// default status; the default reply; an empty (all-defaults) reply.
class FakeGameServer
{
  public:
    using Message = google::protobuf::Message;
    // Fills `reply` from `request`; runs on a server thread.
    using Handler = std::function<grpc::Status(const Message& request, Message* reply, grpc::ServerContext& context)>;

    struct Call
    {
        std::string bytes; // the request, serialized
        std::string peer;  // the client's connection, e.g. "ipv4:127.0.0.5:41234"
    };

    // Binds `address` ("127.0.0.N:9898") when started. Defaults to this program's own host.
    explicit FakeGameServer(std::string address = TestHost::Target(9898));
    ~FakeGameServer();

    FakeGameServer(const FakeGameServer&) = delete;
    FakeGameServer& operator=(const FakeGameServer&) = delete;

    // Serves TLS with this PEM certificate chain and key from the next Start() on.
    void UseTls(std::string certPem, std::string keyPem);
    void Start();
    // Ends every call in flight and closes every connection; scripts and records are kept.
    void Stop();
    void Restart();
    bool IsRunning() const;
    const std::string& Target() const { return m_Address; }

    void SetReply(const std::string& method, const Message& reply);
    void QueueReply(const std::string& method, const Message& reply);
    void SetStatus(const std::string& method, grpc::Status status);
    void QueueStatus(const std::string& method, grpc::Status status);
    void SetHandler(const std::string& method, Handler handler);
    template <class Request, class Reply>
    void SetHandler(const std::string& method, std::function<grpc::Status(const Request&, Reply*)> handler)
    {
        CheckType(method, Request::descriptor(), true);
        CheckType(method, Reply::descriptor(), false);
        SetHandler(method, [handler](const Message& request, Message* reply, grpc::ServerContext&) {
            return handler(static_cast<const Request&>(request), static_cast<Reply*>(reply));
        });
    }
    // Accept calls and never answer: they end when the client gives up or the server stops.
    void SetHang(const std::string& method, bool hang);
    void SetHangAll(bool hang);
    // Forgets the script of one method (records stay).
    void ResetScript(const std::string& method);

    template <class T> std::vector<T> Requests(const std::string& method) const
    {
        CheckType(method, T::descriptor(), true);
        std::vector<T> out;
        for (const Call& call : Calls(method)) {
            T message;
            if (!message.ParseFromString(call.bytes))
                throw std::runtime_error("recorded request does not parse");
            out.push_back(std::move(message));
        }
        return out;
    }
    std::vector<Call> Calls(const std::string& method) const;
    std::size_t CallCount(const std::string& method) const;
    // Every method called so far, in order of arrival, by schema name.
    std::vector<std::string> CallOrder() const;
    void ClearRequests();
    // Blocks until `method` has been called at least `count` times.
    bool WaitForCalls(const std::string& method, std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // The live stream. Off, it answers UNIMPLEMENTED as a server without it; on, each Screen a client
    // sends is recorded as a request of "live", and PushLive writes to every stream open then.
    void SetLive(bool on);
    void PushLive(const zishi::ext::v1::Update& update);
    // Ends every open stream with `status`.
    void EndLive(grpc::Status status);
    std::size_t OpenLiveStreams() const;
    bool WaitForLiveStreams(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    class LiveCall;

    // Used by the service implementations.
    grpc::ServerBidiReactor<zishi::ext::v1::Screen, zishi::ext::v1::Update>* OpenLive(const std::string& peer);
    grpc::Status Handle(const char* method, grpc::ServerContext& context, const Message& request, Message* reply);

    // The schema name of `method`, or std::invalid_argument.
    static std::string MethodName(const std::string& method);

  private:
    struct Script
    {
        bool hang = false;
        std::deque<std::pair<std::string, grpc::Status>> queue; // bytes, or a non-OK status
        Handler handler;
        std::unique_ptr<grpc::Status> status;
        std::unique_ptr<std::string> reply;
    };
    struct Services;

    static void CheckType(const std::string& method, const google::protobuf::Descriptor* type, bool request);

    const std::string m_Address;
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::map<std::string, Script> m_Scripts;
    std::map<std::string, std::vector<Call>> m_Calls;
    std::vector<std::string> m_Order;
    bool m_HangAll = false;
    bool m_LiveOn = false;
    std::vector<std::shared_ptr<LiveCall>> m_LiveCalls;
    bool m_Stopping = false;
    std::string m_TlsCert, m_TlsKey;
    std::unique_ptr<Services> m_Services;
    std::unique_ptr<grpc::Server> m_Server;
};

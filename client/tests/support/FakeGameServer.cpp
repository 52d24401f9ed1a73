#include "support/FakeGameServer.h"

#include "main.grpc.pb.h"
#include "market_ext.grpc.pb.h"

#include <google/protobuf/descriptor.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

namespace {

namespace svc = com::brindlecove::grpc::service;
namespace ext = zishi::ext::v1;

// Every method of the four services and the extension by schema name (the names are unique across them).
const std::map<std::string, const google::protobuf::MethodDescriptor*>& Methods()
{
    static const auto methods = [] {
        std::map<std::string, const google::protobuf::MethodDescriptor*> out;
        const auto* pool = google::protobuf::DescriptorPool::generated_pool();
        for (const char* full :
             {svc::Account::service_full_name(), svc::Stock::service_full_name(), svc::Topic::service_full_name(),
              svc::Order::service_full_name(), ext::Market::service_full_name()}) {
            const google::protobuf::ServiceDescriptor* service = pool->FindServiceByName(full);
            for (int i = 0; i < service->method_count(); ++i)
                out[service->method(i)->name()] = service->method(i);
        }
        return out;
    }();
    return methods;
}

// gRPC calls these overrides on its own threads. The literal each one passes must equal the schema
// name, because scripts and calls are stored under that name; with a different spelling, the call
// would be recorded where no test can look it up.
class AccountImpl final : public svc::Account::Service
{
  public:
    explicit AccountImpl(FakeGameServer& owner) : m_Owner(owner) {}

    grpc::Status auth(grpc::ServerContext* context, const svc::Token* request, svc::Code* reply) override
    {
        return m_Owner.Handle("auth", *context, *request, reply);
    }
    grpc::Status getInfo(grpc::ServerContext* context, const svc::Void* request, svc::AccountInfo* reply) override
    {
        return m_Owner.Handle("getInfo", *context, *request, reply);
    }
    grpc::Status verifyReward(grpc::ServerContext* context, const svc::Void* request, svc::Code* reply) override
    {
        return m_Owner.Handle("verifyReward", *context, *request, reply);
    }
    grpc::Status doWatch(grpc::ServerContext* context, const svc::Num* request, svc::Code* reply) override
    {
        return m_Owner.Handle("doWatch", *context, *request, reply);
    }
    grpc::Status unWatch(grpc::ServerContext* context, const svc::Num* request, svc::Code* reply) override
    {
        return m_Owner.Handle("unWatch", *context, *request, reply);
    }
    grpc::Status myWatch(grpc::ServerContext* context, const svc::Pager* request, svc::StockBriefPage* reply) override
    {
        return m_Owner.Handle("myWatch", *context, *request, reply);
    }
    grpc::Status myHolding(grpc::ServerContext* context, const svc::Pager* request, svc::StockBriefPage* reply) override
    {
        return m_Owner.Handle("myHolding", *context, *request, reply);
    }
    grpc::Status myClaim(grpc::ServerContext* context, const svc::Pager* request,
                         svc::StockAttributePage* reply) override
    {
        return m_Owner.Handle("myClaim", *context, *request, reply);
    }
    grpc::Status myBonus(grpc::ServerContext* context, const svc::Pager* request,
                         svc::StockAttributePage* reply) override
    {
        return m_Owner.Handle("myBonus", *context, *request, reply);
    }
    grpc::Status searchUser(grpc::ServerContext* context, const svc::Pager* request, svc::UserPage* reply) override
    {
        return m_Owner.Handle("searchUser", *context, *request, reply);
    }
    grpc::Status getRanking(grpc::ServerContext* context, const svc::Pager* request, svc::UserPage* reply) override
    {
        return m_Owner.Handle("getRanking", *context, *request, reply);
    }
    grpc::Status follow(grpc::ServerContext* context, const svc::Num* request, svc::Code* reply) override
    {
        return m_Owner.Handle("follow", *context, *request, reply);
    }
    grpc::Status unFollow(grpc::ServerContext* context, const svc::Num* request, svc::Code* reply) override
    {
        return m_Owner.Handle("unFollow", *context, *request, reply);
    }
    grpc::Status myFollowee(grpc::ServerContext* context, const svc::Void* request, svc::UserPage* reply) override
    {
        return m_Owner.Handle("myFollowee", *context, *request, reply);
    }
    grpc::Status myFollower(grpc::ServerContext* context, const svc::Void* request, svc::Num* reply) override
    {
        return m_Owner.Handle("myFollower", *context, *request, reply);
    }
    grpc::Status giveMoney(grpc::ServerContext* context, const svc::GiveMoneyInfo* request, svc::Code* reply) override
    {
        return m_Owner.Handle("giveMoney", *context, *request, reply);
    }
    grpc::Status getMessages(grpc::ServerContext* context, const svc::Num* request, svc::MessagePage* reply) override
    {
        return m_Owner.Handle("getMessages", *context, *request, reply);
    }
    grpc::Status getUser(grpc::ServerContext* context, const svc::Num* request, svc::UserDetailInfo* reply) override
    {
        return m_Owner.Handle("getUser", *context, *request, reply);
    }

  private:
    FakeGameServer& m_Owner;
};

// A schema method without an override gets the generated base class's UNIMPLEMENTED and never
// reaches Handle, so scripting it has no effect. A new method needs its forwarder here first.
class StockImpl final : public svc::Stock::Service
{
  public:
    explicit StockImpl(FakeGameServer& owner) : m_Owner(owner) {}

    grpc::Status getStock(grpc::ServerContext* context, const svc::Num* request, svc::StockDetail* reply) override
    {
        return m_Owner.Handle("getStock", *context, *request, reply);
    }
    // Void goes both ways, so a test can count this call, fail it or hold it up, but has no data
    // to script.
    grpc::Status getStockTopic(grpc::ServerContext* context, const svc::Void* request, svc::Void* reply) override
    {
        return m_Owner.Handle("getStockTopic", *context, *request, reply);
    }
    grpc::Status searchStock(grpc::ServerContext* context, const svc::Pager* request,
                             svc::StockBriefPage* reply) override
    {
        return m_Owner.Handle("searchStock", *context, *request, reply);
    }
    grpc::Status createStock(grpc::ServerContext* context, const svc::SetStockForm* request, svc::Code* reply) override
    {
        return m_Owner.Handle("createStock", *context, *request, reply);
    }
    grpc::Status editStock(grpc::ServerContext* context, const svc::SetStockForm* request, svc::Code* reply) override
    {
        return m_Owner.Handle("editStock", *context, *request, reply);
    }
    grpc::Status claimStock(grpc::ServerContext* context, const svc::CreateClaimForm* request,
                            svc::Code* reply) override
    {
        return m_Owner.Handle("claimStock", *context, *request, reply);
    }

  private:
    FakeGameServer& m_Owner;
};

// Requests are passed on as they came; paging or filtering happens only if a test's handler does
// it.
class TopicImpl final : public svc::Topic::Service
{
  public:
    explicit TopicImpl(FakeGameServer& owner) : m_Owner(owner) {}

    grpc::Status boardStatistic(grpc::ServerContext* context, const svc::Num* request,
                                svc::BoardStaticsInfo* reply) override
    {
        return m_Owner.Handle("boardStatistic", *context, *request, reply);
    }
    grpc::Status getTopicStock(grpc::ServerContext* context, const svc::BoardPager* request,
                               svc::StockBriefPage* reply) override
    {
        return m_Owner.Handle("getTopicStock", *context, *request, reply);
    }
    grpc::Status getAllTopicInfo(grpc::ServerContext* context, const svc::Void* request,
                                 svc::AllTopicInfo* reply) override
    {
        return m_Owner.Handle("getAllTopicInfo", *context, *request, reply);
    }

  private:
    FakeGameServer& m_Owner;
};

// No order is kept here: a createOrder does not show up in listOrder unless the test scripts it.
class OrderImpl final : public svc::Order::Service
{
  public:
    explicit OrderImpl(FakeGameServer& owner) : m_Owner(owner) {}

    grpc::Status listStockOrder(grpc::ServerContext* context, const svc::StockOrderPager* request,
                                svc::OrderPage* reply) override
    {
        return m_Owner.Handle("listStockOrder", *context, *request, reply);
    }
    grpc::Status listOrder(grpc::ServerContext* context, const svc::Pager* request, svc::OrderPage* reply) override
    {
        return m_Owner.Handle("listOrder", *context, *request, reply);
    }
    grpc::Status createOrder(grpc::ServerContext* context, const svc::CreateOrderForm* request,
                             svc::Code* reply) override
    {
        return m_Owner.Handle("createOrder", *context, *request, reply);
    }

  private:
    FakeGameServer& m_Owner;
};

class MarketImpl final : public ext::Market::WithCallbackMethod_live<ext::Market::Service>
{
  public:
    explicit MarketImpl(FakeGameServer& owner) : m_Owner(owner) {}

    grpc::ServerBidiReactor<ext::Screen, ext::Update>* live(grpc::CallbackServerContext* context) override;

    grpc::Status cancelOrder(grpc::ServerContext* context, const ext::OrderRef* request, ext::Result* reply) override
    {
        return m_Owner.Handle("cancelOrder", *context, *request, reply);
    }
    grpc::Status positions(grpc::ServerContext* context, const ext::Empty* request, ext::Positions* reply) override
    {
        return m_Owner.Handle("positions", *context, *request, reply);
    }
    grpc::Status candles(grpc::ServerContext* context, const ext::CandleRequest* request, ext::Candles* reply) override
    {
        return m_Owner.Handle("candles", *context, *request, reply);
    }
    grpc::Status dayClock(grpc::ServerContext* context, const ext::Empty* request, ext::DayClock* reply) override
    {
        return m_Owner.Handle("dayClock", *context, *request, reply);
    }
    grpc::Status orderDetails(grpc::ServerContext* context, const ext::OrderListRequest* request,
                              ext::OrderDetails* reply) override
    {
        return m_Owner.Handle("orderDetails", *context, *request, reply);
    }
    grpc::Status assetHistory(grpc::ServerContext* context, const ext::HistoryRequest* request,
                              ext::AssetHistory* reply) override
    {
        return m_Owner.Handle("assetHistory", *context, *request, reply);
    }
    grpc::Status rankings(grpc::ServerContext* context, const ext::RankingRequest* request,
                          ext::Rankings* reply) override
    {
        return m_Owner.Handle("rankings", *context, *request, reply);
    }
    grpc::Status overview(grpc::ServerContext* context, const ext::Empty* request, ext::Overview* reply) override
    {
        return m_Owner.Handle("overview", *context, *request, reply);
    }
    grpc::Status inbox(grpc::ServerContext* context, const ext::InboxRequest* request, ext::Inbox* reply) override
    {
        return m_Owner.Handle("inbox", *context, *request, reply);
    }
    grpc::Status uploadGrant(grpc::ServerContext* context, const ext::UploadGrantRequest* request,
                             ext::UploadGrant* reply) override
    {
        return m_Owner.Handle("uploadGrant", *context, *request, reply);
    }

  private:
    FakeGameServer& m_Owner;
};

// A stream refused at once.
class RefusedLive final : public grpc::ServerBidiReactor<ext::Screen, ext::Update>
{
  public:
    explicit RefusedLive(grpc::Status status) { Finish(std::move(status)); }
    void OnDone() override { delete this; }
};

// Expects a bare schema name, as the forwarders pass it; at() throws for anything else.
bool IsExtension(const std::string& method)
{
    return Methods().at(method)->service()->full_name() == ext::Market::service_full_name();
}

} // namespace

// One open live stream: screens in, pushed updates out, one write at a time.
class FakeGameServer::LiveCall final : public grpc::ServerBidiReactor<ext::Screen, ext::Update>
{
  public:
    LiveCall(FakeGameServer& owner, std::string peer) : m_Owner(owner), m_Peer(std::move(peer))
    {
        StartRead(&m_Screen);
    }

    void Push(const ext::Update& update)
    {
        const ext::Update* first = nullptr;
        {
            std::lock_guard lock(m_Mutex);
            if (m_Ending)
                return;
            m_Queue.push_back(update);
            if (m_Writing)
                return;
            m_Writing = true;
            first = &m_Queue.front();
        }
        StartWrite(first);
    }

    void End(grpc::Status status)
    {
        {
            std::lock_guard lock(m_Mutex);
            if (m_Ending)
                return;
            m_Ending = true;
            m_Status = std::move(status);
            if (m_Writing)
                return;
        }
        Finish(m_Status);
    }

  private:
    void OnReadDone(bool ok) override
    {
        if (!ok) {
            End(grpc::Status::OK);
            return;
        }
        {
            std::lock_guard lock(m_Owner.m_Mutex);
            m_Owner.m_Calls["live"].push_back(Call{m_Screen.SerializeAsString(), m_Peer});
            m_Owner.m_Order.emplace_back("live");
        }
        m_Owner.m_Changed.notify_all();
        StartRead(&m_Screen);
    }

    void OnWriteDone(bool ok) override
    {
        const ext::Update* next = nullptr;
        bool finish = false;
        {
            std::lock_guard lock(m_Mutex);
            m_Queue.pop_front();
            if (!ok)
                m_Queue.clear();
            if (m_Queue.empty()) {
                m_Writing = false;
                finish = m_Ending;
            } else {
                next = &m_Queue.front();
            }
        }
        if (next)
            StartWrite(next);
        else if (finish)
            Finish(m_Status);
    }

    // The owner's list held it alive until now; a copy taken for a push may outlive this.
    void OnDone() override
    {
        std::shared_ptr<LiveCall> self;
        {
            std::lock_guard lock(m_Owner.m_Mutex);
            auto it = std::find_if(m_Owner.m_LiveCalls.begin(), m_Owner.m_LiveCalls.end(),
                                   [&](const auto& c) { return c.get() == this; });
            if (it != m_Owner.m_LiveCalls.end()) {
                self = std::move(*it);
                m_Owner.m_LiveCalls.erase(it);
            }
        }
        m_Owner.m_Changed.notify_all();
    }

    FakeGameServer& m_Owner;
    const std::string m_Peer;
    ext::Screen m_Screen;
    std::mutex m_Mutex;
    std::deque<ext::Update> m_Queue; // the front is being written
    bool m_Writing = false;
    bool m_Ending = false;
    grpc::Status m_Status;
};

grpc::ServerBidiReactor<ext::Screen, ext::Update>* MarketImpl::live(grpc::CallbackServerContext* context)
{
    return m_Owner.OpenLive(context->peer());
}

grpc::ServerBidiReactor<ext::Screen, ext::Update>* FakeGameServer::OpenLive(const std::string& peer)
{
    std::lock_guard lock(m_Mutex);
    if (!m_LiveOn || m_Stopping)
        return new RefusedLive(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no live stream"));
    auto call = std::make_shared<LiveCall>(*this, peer);
    m_LiveCalls.push_back(call);
    m_Changed.notify_all();
    return call.get();
}

struct FakeGameServer::Services
{
    explicit Services(FakeGameServer& owner) : account(owner), stock(owner), topic(owner), order(owner), market(owner)
    {
    }
    AccountImpl account;
    StockImpl stock;
    TopicImpl topic;
    OrderImpl order;
    MarketImpl market;
};

// Only stores the address; nothing listens before Start.
FakeGameServer::FakeGameServer(std::string address) : m_Address(std::move(address)) {}

// Calls in progress use the mutex, the scripts and the services, so the server has to be down
// before the members are destroyed.
FakeGameServer::~FakeGameServer()
{
    Stop();
}

void FakeGameServer::Start()
{
    if (m_Server)
        return;
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = false;
    }
    m_Services = std::make_unique<Services>(*this);
    grpc::ServerBuilder builder;
    int port = 0;
    std::shared_ptr<grpc::ServerCredentials> credentials = grpc::InsecureServerCredentials();
    if (!m_TlsCert.empty()) {
        grpc::SslServerCredentialsOptions options;
        options.pem_key_cert_pairs.push_back({m_TlsKey, m_TlsCert});
        credentials = grpc::SslServerCredentials(options);
    }
    builder.AddListeningPort(m_Address, credentials, &port);
    builder.RegisterService(&m_Services->account);
    builder.RegisterService(&m_Services->stock);
    builder.RegisterService(&m_Services->topic);
    builder.RegisterService(&m_Services->order);
    builder.RegisterService(&m_Services->market);
    m_Server = builder.BuildAndStart();
    if (!m_Server || port == 0) {
        m_Server.reset();
        throw std::runtime_error("FakeGameServer: cannot listen on " + m_Address);
    }
}

void FakeGameServer::UseTls(std::string certPem, std::string keyPem)
{
    m_TlsCert = std::move(certPem);
    m_TlsKey = std::move(keyPem);
}

void FakeGameServer::Stop()
{
    if (!m_Server)
        return;
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    EndLive(grpc::Status(grpc::StatusCode::UNAVAILABLE, "server stopping"));
    m_Server->Shutdown(std::chrono::system_clock::now());
    m_Server->Wait();
    m_Server.reset();
    m_Services.reset();
}

// Scripts and recorded calls are kept, so a test can drop the connection and go on with the same
// answers and counts.
void FakeGameServer::Restart()
{
    Stop();
    Start();
}

void FakeGameServer::SetLive(bool on)
{
    std::lock_guard lock(m_Mutex);
    m_LiveOn = on;
}

// gRPC may run a call's reactions inside Push or End, so neither runs under the lock they take.
void FakeGameServer::PushLive(const zishi::ext::v1::Update& update)
{
    std::vector<std::shared_ptr<LiveCall>> calls;
    {
        std::lock_guard lock(m_Mutex);
        calls = m_LiveCalls;
    }
    for (const auto& call : calls)
        call->Push(update);
}

void FakeGameServer::EndLive(grpc::Status status)
{
    std::vector<std::shared_ptr<LiveCall>> calls;
    {
        std::lock_guard lock(m_Mutex);
        calls = m_LiveCalls;
    }
    for (const auto& call : calls)
        call->End(status);
}

std::size_t FakeGameServer::OpenLiveStreams() const
{
    std::lock_guard lock(m_Mutex);
    return m_LiveCalls.size();
}

bool FakeGameServer::WaitForLiveStreams(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout, [&] { return m_LiveCalls.size() >= count; });
}

// m_Server is not guarded by m_Mutex, so this, Start and Stop belong on one thread.
bool FakeGameServer::IsRunning() const
{
    return m_Server != nullptr;
}

// Takes a bare name such as "getUser" or a full gRPC path and returns the bare name, the key for
// scripts and calls. Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the
// whole string is kept.
std::string FakeGameServer::MethodName(const std::string& method)
{
    const std::string name = method.substr(method.find_last_of('/') + 1);
    const auto& methods = Methods();
    const auto it = methods.find(name);
    if (it == methods.end())
        throw std::invalid_argument("FakeGameServer: no method " + method);
    // A path must also name the right service: "/x/getUser" passes the lookup above, because
    // getUser exists, and is refused here.
    if (name != method && method != "/" + it->second->service()->full_name() + "/" + name)
        throw std::invalid_argument("FakeGameServer: no method " + method);
    return name;
}

// Compares descriptors by address, which works because generated messages and the generated pool
// share them. Passing an AccountInfo to SetReply for "myFollower" throws "myFollower returns Num,
// not AccountInfo".
void FakeGameServer::CheckType(const std::string& method, const google::protobuf::Descriptor* type, bool request)
{
    const auto* descriptor = Methods().at(MethodName(method));
    const auto* expected = request ? descriptor->input_type() : descriptor->output_type();
    if (expected != type)
        throw std::invalid_argument("FakeGameServer: " + method + (request ? " takes " : " returns ") +
                                    expected->name() + ", not " + type->name());
}

// Stored as bytes, so later changes to the caller's message do not reach the script, and each call
// parses its own copy. It answers every call until replaced, but a queued answer, a handler or a
// set status goes before it.
void FakeGameServer::SetReply(const std::string& method, const Message& reply)
{
    CheckType(method, reply.GetDescriptor(), false);
    std::lock_guard lock(m_Mutex);
    m_Scripts[MethodName(method)].reply = std::make_unique<std::string>(reply.SerializeAsString());
}

// Serves a single call, ahead of whatever is set for the method; once the queue is used up, the
// lasting script answers again.
void FakeGameServer::QueueReply(const std::string& method, const Message& reply)
{
    CheckType(method, reply.GetDescriptor(), false);
    std::lock_guard lock(m_Mutex);
    m_Scripts[MethodName(method)].queue.emplace_back(reply.SerializeAsString(), grpc::Status::OK);
}

// Hides a set reply for as long as it stands. Even an OK status does so, and the client then gets
// an empty message; ResetScript removes it, along with the rest of the method's script.
void FakeGameServer::SetStatus(const std::string& method, grpc::Status status)
{
    const std::string name = MethodName(method);
    std::lock_guard lock(m_Mutex);
    m_Scripts[name].status = std::make_unique<grpc::Status>(std::move(status));
}

// Shares one queue with QueueReply, so successes and failures come in the order they were queued.
// The bytes are not used for a failure.
void FakeGameServer::QueueStatus(const std::string& method, grpc::Status status)
{
    const std::string name = MethodName(method);
    std::lock_guard lock(m_Mutex);
    m_Scripts[name].queue.emplace_back(std::string(), std::move(status));
}

// The handler runs on a gRPC thread and without the lock, so it must itself guard what it shares
// with the test. Only the name is checked here.
void FakeGameServer::SetHandler(const std::string& method, Handler handler)
{
    const std::string name = MethodName(method);
    std::lock_guard lock(m_Mutex);
    m_Scripts[name].handler = std::move(handler);
}

// Clearing the flag lets waiting calls go on, and they get whatever is scripted by then. Even a
// cleared flag leaves a script entry, so an extension method no longer answers UNIMPLEMENTED until
// ResetScript.
void FakeGameServer::SetHang(const std::string& method, bool hang)
{
    const std::string name = MethodName(method);
    {
        std::lock_guard lock(m_Mutex);
        m_Scripts[name].hang = hang;
    }
    // Sent after the lock is released, so a woken call can take it straight away.
    m_Changed.notify_all();
}

// Separate from the flags per method: a call goes on only when both this and its own flag are
// clear.
void FakeGameServer::SetHangAll(bool hang)
{
    {
        std::lock_guard lock(m_Mutex);
        m_HangAll = hang;
    }
    m_Changed.notify_all();
}

// Removes the reply, status, handler, queue and hang flag together. A call held by that flag goes
// on and is answered as unscripted; recorded calls stay.
void FakeGameServer::ResetScript(const std::string& method)
{
    const std::string name = MethodName(method);
    {
        std::lock_guard lock(m_Mutex);
        m_Scripts.erase(name);
    }
    m_Changed.notify_all();
}

// Returns a copy, so the caller can go through it while further calls come in.
std::vector<FakeGameServer::Call> FakeGameServer::Calls(const std::string& method) const
{
    const std::string name = MethodName(method);
    std::lock_guard lock(m_Mutex);
    const auto it = m_Calls.find(name);
    return it == m_Calls.end() ? std::vector<Call>() : it->second;
}

// A misspelt name throws, so it cannot pass for a method with an expected count of 0.
std::size_t FakeGameServer::CallCount(const std::string& method) const
{
    return Calls(method).size();
}

// Covers all methods in the order in which Handle recorded them, which for parallel calls is the
// order of taking the lock.
std::vector<std::string> FakeGameServer::CallOrder() const
{
    std::lock_guard lock(m_Mutex);
    return m_Order;
}

// Clears both records under one lock, so they keep describing the same calls. Scripts are left
// alone.
void FakeGameServer::ClearRequests()
{
    std::lock_guard lock(m_Mutex);
    m_Calls.clear();
    m_Order.clear();
}

// Counts all calls since the last ClearRequests, not just new ones, so it returns at once if
// enough have come. Calls count on arrival: a hanging one is included, and its reply may not have
// been sent yet. Returns false on timeout.
bool FakeGameServer::WaitForCalls(const std::string& method, std::size_t count, std::chrono::milliseconds timeout) const
{
    const std::string name = MethodName(method);
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout, [&] {
        const auto it = m_Calls.find(name);
        return it != m_Calls.end() && it->second.size() >= count;
    });
}

grpc::Status FakeGameServer::Handle(const char* method, grpc::ServerContext& context, const Message& request,
                                    Message* reply)
{
    // Filled under the lock and used after it, so a slow handler does not hold up other calls or
    // the test.
    Handler handler;
    std::unique_ptr<grpc::Status> status;
    std::unique_ptr<std::string> bytes;
    {
        std::unique_lock lock(m_Mutex);
        // Recorded before any hanging, so that WaitForCalls can tell that a call has arrived and
        // is being held.
        m_Calls[method].push_back(Call{request.SerializeAsString(), context.peer()});
        m_Order.emplace_back(method);
        m_Changed.notify_all();

        // Looks the script up afresh each time, because waiting releases the lock and the test may
        // add or erase scripts meanwhile.
        auto hanging = [&] {
            const auto it = m_Scripts.find(method);
            return m_HangAll || (it != m_Scripts.end() && it->second.hang);
        };
        // A client's cancellation does not notify m_Changed, so the wait is cut into 10 ms steps
        // to notice it.
        while (hanging() && !m_Stopping && !context.IsCancelled())
            m_Changed.wait_for(lock, std::chrono::milliseconds(10));
        if (m_Stopping || context.IsCancelled())
            return grpc::Status(grpc::StatusCode::CANCELLED, "call ended while hanging");

        // Looked up after the wait, so a script set while the call was hanging is the one used.
        const auto it = m_Scripts.find(method);
        // Unscripted, the extension is missing, as on a server of the game's protocol alone.
        if (it == m_Scripts.end() && IsExtension(method))
            return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no market extension");
        if (it != m_Scripts.end()) {
            Script& script = it->second;
            // The first source that has something wins: queue, handler, status, reply. With both a
            // status and a reply set, the reply is not used.
            if (!script.queue.empty()) {
                // Taken and removed under the same lock, so two parallel calls cannot get the same
                // entry.
                auto [queuedBytes, queuedStatus] = std::move(script.queue.front());
                script.queue.pop_front();
                if (!queuedStatus.ok())
                    return queuedStatus;
                bytes = std::make_unique<std::string>(std::move(queuedBytes));
            } else if (script.handler) {
                handler = script.handler;
            } else if (script.status) {
                status = std::make_unique<grpc::Status>(*script.status);
            } else if (script.reply) {
                bytes = std::make_unique<std::string>(*script.reply);
            }
        }
    }
    if (handler)
        return handler(request, reply, context);
    if (status)
        return *status;
    if (bytes && !reply->ParseFromString(*bytes))
        return grpc::Status(grpc::StatusCode::INTERNAL, "scripted reply does not parse");
    // Also reached with nothing scripted, or only a hang flag: the client gets OK and a default
    // message, in which a Num reads 0.
    return grpc::Status::OK;
}

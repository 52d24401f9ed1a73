#pragma once
// Benchmark clients in processes of their own, as players are: the benchmark program runs itself
// again with --client, once per client, each with one connection and one call in flight. Clients
// as threads of the server's own process would share gRPC's pollers with the server and add
// wake-ups to every call that a real server never sees.
//
// In main: `if (ProcessClients::IsClient(argc, argv)) return ProcessClients::ClientMain(argv);`
#include <grpcpp/grpcpp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "main.grpc.pb.h"

namespace ProcessClients {
namespace pb = com::brindlecove::grpc::service;
using Clock = std::chrono::steady_clock;

// A PEM file of the authority the server's certificate comes from: set, clients speak TLS and trust
// only that authority, as players' clients do; empty, plaintext.
inline std::string& AuthorityFile()
{
    static std::string file;
    return file;
}

inline std::shared_ptr<grpc::Channel> Connect(const std::string& host, int port)
{
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    std::shared_ptr<grpc::ChannelCredentials> credentials = grpc::InsecureChannelCredentials();
    if (!AuthorityFile().empty()) {
        std::ifstream in(AuthorityFile());
        grpc::SslCredentialsOptions options;
        options.pem_root_certs.assign(std::istreambuf_iterator<char>(in), {});
        credentials = grpc::SslCredentials(options);
    }
    return grpc::CreateCustomChannel(host + ":" + std::to_string(port), credentials, args);
}

// Who a client is: it signs in with "token-" + phone, phone = prefix + (base + index).
struct Accounts
{
    std::string prefix;
    int base = 0;
    std::string Phone(int index) const { return prefix + std::to_string(base + index); }
    std::string Token(int index) const { return "token-" + Phone(index); }
};

inline bool SignIn(const std::shared_ptr<grpc::Channel>& channel, const std::string& token)
{
    auto stub = pb::Account::NewStub(channel);
    grpc::ClientContext ctx;
    pb::Token t;
    t.set_token(token);
    pb::Code code;
    return stub->auth(&ctx, t, &code).ok();
}

// One client's calls. What it calls: getStock (also against an empty handler, without signing in),
// createOrder (the first ten clients sell, the others buy) or getRanking.
struct Caller
{
    std::unique_ptr<pb::Stock::Stub> stock;
    std::unique_ptr<pb::Order::Stub> order;
    std::unique_ptr<pb::Account::Stub> account;
    std::mt19937 rng;
    int index = 0;
    int32_t word = 0;
    int64_t refused = 0; // answered, but the game said no

    Caller(const std::shared_ptr<grpc::Channel>& ch, int index, int32_t word)
        : stock(pb::Stock::NewStub(ch)), order(pb::Order::NewStub(ch)), account(pb::Account::NewStub(ch)),
          rng(static_cast<unsigned>(index)), index(index), word(word)
    {
    }

    bool Call(const std::string& what)
    {
        grpc::ClientContext ctx;
        if (what == "createOrder") {
            pb::CreateOrderForm f;
            f.set_stockid(word);
            f.set_type(index < 10 ? 0 : 1);
            f.set_price(95 + static_cast<int64_t>(rng() % 11));
            f.set_amount(1 + rng() % 3);
            pb::Code code;
            bool ok = order->createOrder(&ctx, f, &code).ok();
            refused += ok && code.code() != 0;
            return ok;
        }
        if (what == "getRanking") {
            pb::Pager p;
            pb::UserPage page;
            return account->getRanking(&ctx, p, &page).ok();
        }
        pb::Num n;
        n.set_value(word);
        pb::StockDetail d;
        return stock->getStock(&ctx, n, &d).ok();
    }
};

// Calls until `until`, one at a time; latencies in microseconds.
inline std::vector<float> Loop(Caller& caller, const std::string& what, Clock::time_point until, int64_t& failures)
{
    std::vector<float> latencies;
    latencies.reserve(1 << 16);
    for (auto t0 = Clock::now(); t0 < until;) {
        bool ok = caller.Call(what);
        auto t1 = Clock::now();
        if (ok)
            latencies.push_back(std::chrono::duration<float, std::micro>(t1 - t0).count());
        else
            ++failures;
        t0 = t1;
    }
    return latencies;
}

struct Result
{
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    int64_t failures = 0;
    int64_t refused = 0;
};

inline Result Summarise(std::vector<float>& all, double seconds, int64_t failures, int64_t refused)
{
    std::sort(all.begin(), all.end());
    Result r;
    r.perSecond = static_cast<double>(all.size()) / seconds;
    r.failures = failures;
    r.refused = refused;
    if (!all.empty()) {
        r.p50Ms = all[all.size() / 2] / 1000.0;
        r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)] / 1000.0;
    }
    return r;
}

inline bool IsClient(int argc, char** argv)
{
    return (argc == 11 || argc == 12) && std::string(argv[1]) == "--client";
}

// --client HOST PORT WHAT PREFIX BASE INDEX WORD START_MS SECONDS [CA_FILE]: signs in, waits for the
// shared start (wall clock, so every process begins together), calls until the end and prints its
// latencies.
inline int ClientMain(char** argv)
{
    if (argv[11])
        AuthorityFile() = argv[11];
    std::string host = argv[2], what = argv[4];
    int port = std::atoi(argv[3]);
    Accounts accounts{argv[5], std::atoi(argv[6])};
    int index = std::atoi(argv[7]);
    int32_t word = std::atoi(argv[8]);
    int64_t startMs = std::atoll(argv[9]);
    double seconds = std::atof(argv[10]);
    auto channel = Connect(host, port);
    if (what != "empty" && !SignIn(channel, accounts.Token(index)))
        return 1;
    if (what == "empty")
        what = "getStock";
    Caller caller(channel, index, word);
    caller.Call("getStock"); // the connection is up before the clock starts
    std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::milliseconds(startMs)));
    auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    int64_t failures = 0;
    auto latencies = Loop(caller, what, until, failures);
    std::printf("%lld %lld %zu\n", static_cast<long long>(failures), static_cast<long long>(caller.refused),
                latencies.size());
    for (float l : latencies)
        std::printf("%.1f\n", l);
    return 0;
}

// A group of client processes started together; Collect waits for them and sums their calls.
struct Group
{
    std::vector<FILE*> pipes;
    double seconds = 0;
};

// A start far enough ahead for `clients` processes to start and sign in.
inline int64_t StartAfterLaunching(int clients)
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + 500 + 30 * clients;
}

// Clients first..first+count-1 of `accounts`, calling `what` from startMs for `seconds`; each
// process's command starts with `runner` (say, "taskset -c 4,5 ").
inline Group Launch(const std::string& host, int port, const std::string& what, const Accounts& accounts, int first,
                    int count, int32_t word, int64_t startMs, double seconds, const std::string& runner = {})
{
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    Group g;
    g.seconds = seconds;
    for (int c = first; c < first + count; ++c) {
        std::string cmd = "exec " + runner + "'" + self + "' --client " + host + " " + std::to_string(port) + " " + what + " " +
                          accounts.prefix + " " + std::to_string(accounts.base) + " " + std::to_string(c) + " " +
                          std::to_string(word) + " " + std::to_string(startMs) + " " + std::to_string(seconds);
        if (!AuthorityFile().empty())
            cmd += " '" + AuthorityFile() + "'";
        g.pipes.push_back(popen(cmd.c_str(), "r"));
    }
    return g;
}

inline Result Collect(Group& g)
{
    std::vector<float> all;
    int64_t failures = 0, refused = 0;
    for (FILE* f : g.pipes) {
        long long failed = 0, no = 0;
        size_t n = 0;
        if (f && std::fscanf(f, "%lld %lld %zu", &failed, &no, &n) == 3) {
            failures += failed;
            refused += no;
            for (size_t i = 0; i < n; ++i) {
                float l;
                if (std::fscanf(f, "%f", &l) == 1)
                    all.push_back(l);
            }
        } else {
            ++failures; // a client that could not start or sign in
        }
        if (f)
            pclose(f);
    }
    g.pipes.clear();
    return Summarise(all, g.seconds, failures, refused);
}

inline Result Run(const std::string& host, int port, const std::string& what, const Accounts& accounts, int count,
                  int32_t word, double seconds, const std::string& runner = {})
{
    Group g = Launch(host, port, what, accounts, 0, count, word, StartAfterLaunching(count), seconds, runner);
    return Collect(g);
}
} // namespace ProcessClients

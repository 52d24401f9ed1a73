#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "ProcessBounds.h"
#include "auth/AuthStore.h"
#include "config/ConfigLoader.h"
#include "config/DataFolder.h"
#include "demo/DemoBots.h"
#include "demo/DemoWorld.h"
#include "game/Game.h"
#include "http/HttpServices.h"
#include "http/UploadGrants.h"
#include "rpc/RpcServer.h"
#include "rpc/Sessions.h"
#include "tls/TlsPorts.h"

namespace {
// What SIGTERM may take at most; the orderly stop usually takes far less.
constexpr auto StopWithin = std::chrono::milliseconds(4000);

std::string ExeDir(const char* argv0)
{
    // The /proc link names the real binary whatever the working directory; argv[0] made absolute
    // is the fallback when it can't be read.
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = std::filesystem::absolute(argv0, ec);
    return self.parent_path().string();
}
} // namespace

int main(int argc, char** argv)
{
    ProcessBounds::Apply();
    auto loaded = ConfigLoader::Load(argc, argv, ExeDir(argv[0]));
    if (loaded.help) {
        std::fputs(ConfigLoader::Usage().c_str(), stdout);
        return 0;
    }
    if (!loaded.error.empty()) {
        std::fprintf(stderr, "zishi-server: %s\n(see zishi-server --help)\n", loaded.error.c_str());
        return 2;
    }
    ServerConfig config = loaded.config;
    // TLS ends here, in each port's connection gate, so every connection stays one player's own.
    TlsPorts tls;
    std::string tlsError;
    if (!tls.Load(config, &tlsError)) {
        std::fprintf(stderr, "zishi-server: TLS: %s\n", tlsError.c_str());
        return 2;
    }
    if (tls.Enabled() && tls.NotAfter() <= std::chrono::system_clock::now())
        std::fprintf(stderr, "zishi-server: the certificate in %s has expired; every client will refuse it\n",
                     config.tlsCertFile.c_str());
    if (config.demo) {
        // A demo shows a whole word's life in minutes unless told otherwise.
        if (!loaded.IsSet("day-length"))
            config.dayLength = std::chrono::minutes(10);
        if (!loaded.IsSet("review-delay"))
            config.reviewDelay = std::chrono::seconds(20);
        if (!loaded.IsSet("preparing-period"))
            config.preparingPeriod = std::chrono::minutes(3);
    }

    std::string folderError;
    if (!DataFolder::Prepare(config.dataDir, &folderError)) {
        std::fprintf(stderr, "zishi-server: cannot create data folder %s: %s\n", config.dataDir.c_str(),
                     folderError.c_str());
        return 1;
    }

    // Signals go to one waiting thread, not to whichever thread happens to run.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // A new demo world is seeded with a few game days of history, played with the clock set back.
    std::atomic<int64_t> seedingNow{0};
    GameClock::NowFn now;
    if (config.demo)
        now = [&seedingNow] {
            const int64_t t = seedingNow.load(std::memory_order_relaxed);
            return t != 0 ? t : GameClock::SystemNowMs();
        };
    std::unique_ptr<Game> game;
    std::unique_ptr<AuthStore> auth;
    try {
        game = std::make_unique<Game>(config, (std::filesystem::path(config.dataDir) / "zishi.db").string(), now);
        auth = std::make_unique<AuthStore>(config);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zishi-server: cannot open the data in %s%s: %s\n", config.dataDir.c_str(),
                     config.store.starts_with("postgresql:") ? " and its PostgreSQL store" : "", e.what());
        return 1;
    }

    DemoWorld::EnsureTopics(*game);
    std::unique_ptr<DemoBots> bots;
    if (config.demo) {
        auto ids = DemoWorld::BotAccounts(*game, std::max(config.botCount, DemoWorld::Accounts));
        DemoWorld::Seed(*game, ids, static_cast<size_t>(config.botCount), [&seedingNow](int64_t t) { seedingNow = t; });
        seedingNow = 0;
        ids.resize(std::min<size_t>(ids.size(), static_cast<size_t>(config.botCount)));
        bots = std::make_unique<DemoBots>(*game, ids, config.botInterval, static_cast<unsigned>(getpid()));
    }

    AuthStore* authPtr = auth.get();
    Sessions sessions([authPtr](const std::string& token) { return authPtr->PhoneForToken(token); });
    // The game hands a word's owner the grant the object store asks for to replace its avatar.
    UploadGrants grants(config.ossGrantLifetime, config.ossMaxObjectBytes);
    const RpcServer::Limits rpcLimits;
    RpcServer rpc(*game, sessions, rpcLimits, &grants, tls.Game(rpcLimits.connections.unsignedTimeout));
    int port = rpc.Start(config.host, config.grpcPort);
    if (port == 0) {
        std::fprintf(stderr, "zishi-server: cannot listen on %s:%d\n", config.host.c_str(), config.grpcPort);
        return 1;
    }
    Game* gamePtr = game.get();
    auto wordExists = [gamePtr](int32_t id) { return gamePtr->StockExists(id); };
    HttpServices http(config, *auth, wordExists, &grants, tls.Http(config.httpHeadTimeout));
    std::string httpError;
    if (!http.Start(&httpError)) {
        std::fprintf(stderr, "zishi-server: %s\n", httpError.c_str());
        rpc.Stop();
        return 1;
    }

    std::atomic<bool> running{true};
    std::thread ticker([&] {
        while (running) {
            game->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    if (bots)
        bots->Start();
    ProcessBounds::Trimmer trimmer;

    std::printf("zishi-server: game on %s:%d, sign-in on %d, content on %d, objects on %d, data in %s%s, %s\n",
                config.host.c_str(), port, config.apiPort, config.contentPort, config.ossPort, config.dataDir.c_str(),
                config.demo ? " (demo world)" : "", tls.Enabled() ? "TLS on every port" : "plaintext");
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    std::printf("zishi-server: stopping\n");
    std::fflush(stdout);
    // Every reply went out after its commit, so what was acknowledged is on disk: if stopping in
    // order takes too long (calls that never end, peers that never read), the process just ends,
    // and with it every connection.
    std::thread([] {
        std::this_thread::sleep_for(StopWithin);
        std::fprintf(stderr, "zishi-server: not stopped in time, exiting\n");
        _exit(0);
    }).detach();
    rpc.StopAccepting();
    if (bots)
        bots->Stop();
    running = false;
    ticker.join();
    http.Stop();
    rpc.Stop();
    return 0;
}

#pragma once

#include <grpcpp/grpcpp.h>

#include <functional>
#include <memory>
#include <mutex>

#include "game/Game.h"
#include "market_ext.grpc.pb.h"

namespace ext = zishi::ext::v1;

// One client's live stream. It reads the client's screens and writes what changed on them, one
// write in flight at a time: while a write waits for a slow reader, what changes collects in the
// hub's subscriber, latest value per word, and goes out with the next write. Writes start on the
// hub's thread or on gRPC's from the previous write's completion; no thread ever waits for the peer.
class LiveStream final : public grpc::ServerBidiReactor<ext::Screen, ext::Update>,
                         public std::enable_shared_from_this<LiveStream>
{
  public:
    // The stream keeps itself alive until gRPC is done with it; `done` runs as it finishes.
    static LiveStream* Start(Game& game, int32_t account, std::function<void()> done);

    // What a Screen message asks for, in the hub's terms.
    static Live::Screen ScreenOf(const ext::Screen& s);
    // The update for what a subscriber had pending, reading what it must read itself; false when
    // nothing is left to send.
    static bool Fill(Game& game, LiveHub::Subscriber& sub, Live::Pending& p, ext::Update* out);

  private:
    LiveStream(Game& game, std::function<void()> done) : m_game(game), m_done(std::move(done)) {}

    void OnReadDone(bool ok) override;
    void OnWriteDone(bool ok) override;
    void OnDone() override;

    void Wake();
    // With m_writing set: writes p, or what is pending after it, or clears m_writing.
    void Send(Live::Pending p);
    // Finishes once asked to and no write is in flight. Called with m_mutex held; unlocks it.
    void FinishIfIdle(std::unique_lock<std::mutex>& lock);

    Game& m_game;
    std::function<void()> m_done;
    std::shared_ptr<LiveHub::Subscriber> m_sub;
    std::shared_ptr<LiveStream> m_self; // until OnDone
    ext::Screen m_screen;               // the read in flight
    ext::Update m_update;               // the write in flight

    std::mutex m_mutex;
    bool m_writing = false;
    bool m_finishAsked = false;
    bool m_finished = false;
    grpc::Status m_status;
};

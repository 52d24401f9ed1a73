#pragma once

#include "platform/AdNetwork.h"

namespace platform {

// A local simulated ad network: initialisation succeeds, an ad loads after a short delay, and
// showing it plays a full-screen countdown "video" with a close button over everything.
// Watching to the end reports completion and the reward (verified, 1000 "文气"); closing
// earlier reports a skip and no reward. Without an overlay host the video plays unseen.
class LocalAdNetwork : public AdNetwork
{
  public:
    void Init(const QString& appName, std::function<void(bool success, const QString& message)> done) override;
    std::shared_ptr<AdNative> CreateAdNative() override;
    void RequestPermissionIfNecessary() override;

    static void SetTimings(int loadDelayMs, int videoSeconds, int secondMs = 1000);
    static int LoadDelayMs() { return s_LoadDelayMs; }
    static int VideoSeconds() { return s_VideoSeconds; }
    static int SecondMs() { return s_SecondMs; }
    // A slot with this code id fails to load (to exercise the error path).
    static inline const QString FailingCodeId = QStringLiteral("fail");

    static constexpr int RewardAmount = 1000;
    static inline const QString RewardName = QStringLiteral("文气");

  private:
    static inline int s_LoadDelayMs = 300;
    static inline int s_VideoSeconds = 5;
    static inline int s_SecondMs = 1000;
};

} // namespace platform

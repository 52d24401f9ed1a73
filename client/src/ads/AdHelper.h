#pragma once

// The rewarded-video flow over the ad network's SDK.
class AdHelper
{
  public:
    // Once at start-up: initialises the SDK and logs how that went.
    static void Init();
};

#pragma once

#include "platform/AdNetwork.h"

#include <QString>

#include <memory>
#include <vector>

// An ad network the test drives step by step. Loads are answered on the next turn of the event
// loop as scripted (an ad by default); a loaded ad records that it was shown, and the test then
// plays its callbacks (Complete, Close, ...) when it wants them. Install() puts a new one in
// AdNetwork's slot and returns it; the slot owns it.
class FakeAdNetwork : public platform::AdNetwork
{
  public:
    class Ad : public platform::RewardVideoAd
    {
      public:
        void SetRewardAdInteractionListener(std::shared_ptr<platform::RewardAdInteractionListener> listener) override
        {
            m_Listener = std::move(listener);
        }
        void SetDownloadListener(std::shared_ptr<platform::AppDownloadListener> listener) override
        {
            m_DownloadListener = std::move(listener);
        }
        void ShowRewardVideoAd() override { ++shows; }
        void Dispose() override;

        // Plays the end of the video: complete, then the reward with this verify flag.
        void Complete(bool verify = true, int amount = 1000, const QString& name = QStringLiteral("文气"));
        void Close();
        void Skip();
        void Error();

        bool HasListener() const { return m_Listener != nullptr; }

        int shows = 0;
        bool disposed = false;

      private:
        std::shared_ptr<platform::RewardAdInteractionListener> m_Listener;
        std::shared_ptr<platform::AppDownloadListener> m_DownloadListener;
    };

    enum class LoadAnswer { Ad, Error, NullAd };

    static FakeAdNetwork* Install();
    // Back to the local stand-in.
    static void Uninstall();

    void Init(const QString& appName, std::function<void(bool success, const QString& message)> done) override;
    std::shared_ptr<platform::AdNative> CreateAdNative() override;
    void RequestPermissionIfNecessary() override { ++permissionRequests; }

    // How the next loads are answered, in order; once used up, with an ad.
    void QueueLoadAnswer(LoadAnswer answer) { m_Answers.push_back(answer); }

    std::vector<platform::AdSlot> requests; // every load request, in order
    std::vector<std::shared_ptr<Ad>> ads;   // every ad handed out, in order
    int loaders = 0;
    int permissionRequests = 0;

  private:
    friend class FakeAdNative;
    void Load(const platform::AdSlot& slot, std::shared_ptr<platform::RewardVideoAdListener> listener);

    std::vector<LoadAnswer> m_Answers;
};

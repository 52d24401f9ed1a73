#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace platform {

// The app store's SDK as the forced update uses it.
class StoreSdk
{
  public:
    virtual ~StoreSdk() = default;
    virtual bool IsStoreAppInstalled() = 0;
    // Opens this app's page in the store app; falls back to the store's web page.
    virtual void OpenUpdatePage(const QString& storeAppId, const QString& webPage) = 0;
    virtual bool OpenUrl(const QUrl& url) = 0;

    static StoreSdk& Instance();
    static void SetInstance(std::unique_ptr<StoreSdk> instance);
};

// A desktop has no store app: pages open in the browser.
class DesktopStoreSdk : public StoreSdk
{
  public:
    bool IsStoreAppInstalled() override;
    void OpenUpdatePage(const QString& storeAppId, const QString& webPage) override;
    bool OpenUrl(const QUrl& url) override;
};

} // namespace platform

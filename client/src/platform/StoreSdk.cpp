/*
 * Holds the process-wide store SDK and supplies the desktop implementation, which hands web pages
 * to the system through Qt. An update request logs the app id, then passes a non-empty page
 * address to OpenUrl.
 */
#include "platform/StoreSdk.h"

#include "engine/Log.h"

#include <QDesktopServices>

namespace platform {

namespace {
std::unique_ptr<StoreSdk>& Slot()
{
    // Built on first use, so callers need no set-up step.
    static std::unique_ptr<StoreSdk> instance = std::make_unique<DesktopStoreSdk>();
    return instance;
}
} // namespace

StoreSdk& StoreSdk::Instance()
{
    return *Slot();
}

void StoreSdk::SetInstance(std::unique_ptr<StoreSdk> instance)
{
    // Null puts the desktop implementation back, so Instance() keeps an object to return. The old
    // object is destroyed here, which ends references obtained earlier.
    Slot() = instance ? std::move(instance) : std::make_unique<DesktopStoreSdk>();
}

bool DesktopStoreSdk::IsStoreAppInstalled()
{
    return false;
}

void DesktopStoreSdk::OpenUpdatePage(const QString& storeAppId, const QString& webPage)
{
    Log::Info(QStringLiteral("Store update page for app '%1'.").arg(storeAppId));
    if (!webPage.isEmpty())
        OpenUrl(QUrl(webPage));
}

bool DesktopStoreSdk::OpenUrl(const QUrl& url)
{
    // QUrl accepts relative text such as "example/page" as valid, hence the separate test for a
    // scheme.
    if (!url.isValid() || url.scheme().isEmpty()) {
        Log::Warning(QStringLiteral("Can not open URL '%1'.").arg(url.toString()));
        return false;
    }
    Log::Info(QStringLiteral("Open URL '%1'.").arg(url.toString()));
    return QDesktopServices::openUrl(url);
}

} // namespace platform

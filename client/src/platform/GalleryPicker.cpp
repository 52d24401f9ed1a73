/*
 * Lets the user pick a local picture and passes its path, or nullopt if there is none, to a
 * callback. PickImage settles the pick from an environment variable, from a failure to create the
 * view, or from the signals of the QML overlay. Each route ends in Answer, which defers the
 * callback to the event loop, so it never runs before PickImage has returned.
 */
#include "platform/GalleryPicker.h"

#include "engine/Log.h"
#include "engine/SignalRelay.h"
#include "platform/Deliver.h"
#include "platform/OverlayHost.h"

#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTimer>

namespace platform {

namespace {
std::unique_ptr<GalleryPicker>& Slot()
{
    static std::unique_ptr<GalleryPicker> instance = std::make_unique<LocalGalleryPicker>();
    return instance;
}

void Answer(std::function<void(std::optional<QString>)> done, std::optional<QString> path)
{
    // The zero timer needs a running event loop on the calling thread; without one the callback
    // never comes.
    QTimer::singleShot(0, [done = std::move(done), path = std::move(path)]() {
        if (done)
            Deliver("Gallery picker", [&] { done(path); });
    });
}
} // namespace

GalleryPicker& GalleryPicker::Instance()
{
    return *Slot();
}

void GalleryPicker::SetInstance(std::unique_ptr<GalleryPicker> instance)
{
    Slot() = instance ? std::move(instance) : std::make_unique<LocalGalleryPicker>();
}

QStringList LocalGalleryPicker::ListPictures()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    folders << QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    QStringList pictures;
    // The folders share the one limit: if the first yields 200 pictures, the later ones add
    // nothing.
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")},
                        QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        // A big photo library would make the list useless on a phone-sized view anyway.
        while (it.hasNext() && pictures.size() < 200)
            pictures << it.next();
    }
    // Nested or identical locations list the same file twice. Duplicates count towards the limit,
    // so fewer than 200 may remain.
    pictures.removeDuplicates();
    return pictures;
}

void LocalGalleryPicker::PickImage(const QString& mimeFilter, const QString& title,
                                   std::function<void(std::optional<QString>)> done)
{
    Log::Info(QStringLiteral("Gallery pick, filter '%1'.").arg(mimeFilter));
    // Answers without showing a view; a variable that is set but empty acts as a cancelled pick.
    if (qEnvironmentVariableIsSet("ZISHI_GALLERY_PICK")) {
        const QString path = qEnvironmentVariable("ZISHI_GALLERY_PICK");
        Answer(std::move(done), path.isEmpty() ? std::nullopt : std::optional<QString>(path));
        return;
    }
    QQuickItem* view = OverlayHost::Create(QUrl(QStringLiteral("qrc:/platform/qml/GalleryOverlay.qml")));
    if (!view) {
        Answer(std::move(done), std::nullopt);
        return;
    }
    view->setProperty("pictures", ListPictures());
    if (!title.isEmpty())
        view->setProperty("title", title);
    // Exactly one answer, whichever signal comes first; the view goes away with it.
    auto answer = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(done));
    // Turns null if the view is destroyed elsewhere, so the lambdas below can test it before
    // touching the view.
    QPointer<QQuickItem> guard(view);
    auto finish = [answer, guard](std::optional<QString> path) {
        if (!*answer)
            return;
        // Both signal lambdas hold copies of finish that share this one function through answer;
        // emptying it makes a second signal return early.
        auto callback = std::move(*answer);
        *answer = nullptr;
        // Deletion is deferred because finish can be running inside a signal of this very view.
        if (guard)
            guard->deleteLater();
        Answer(std::move(callback), std::move(path));
    };
    // The handler receives no argument, so the path is read back from the view's property; an
    // empty one counts as cancelled.
    engine::SignalRelay::Connect(view, "picked(QString)", [finish, guard]() {
        const QString path = guard ? guard->property("selectedPath").toString() : QString();
        finish(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    });
    engine::SignalRelay::Connect(view, "cancelled()", [finish]() { finish(std::nullopt); });
}

} // namespace platform

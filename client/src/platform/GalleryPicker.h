#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Lets the player pick one picture from the device. `done` runs later on the main thread with
// the picture's path, or nothing when the player cancelled.
class GalleryPicker
{
  public:
    virtual ~GalleryPicker() = default;
    virtual void PickImage(const QString& mimeFilter, const QString& title,
                           std::function<void(std::optional<QString>)> done) = 0;

    static GalleryPicker& Instance();
    static void SetInstance(std::unique_ptr<GalleryPicker> instance);
};

// Desktop gallery: the pictures folders shown in an overlay list. ZISHI_GALLERY_PICK, when set,
// answers at once with its path (empty: cancelled), so tests and scripts need no view.
class LocalGalleryPicker : public GalleryPicker
{
  public:
    void PickImage(const QString& mimeFilter, const QString& title,
                   std::function<void(std::optional<QString>)> done) override;

    static QStringList ListPictures();
};

} // namespace platform

#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

namespace platform {

struct CropSettings
{
    bool ovalSelection = false;
    float selectionAspectRatio = 1.0f;
    float minAspectRatio = 1.0f;
    float maxAspectRatio = 1.0f;
    bool autoZoom = true;
    bool transparentBackground = true;
    bool resultReadable = true;
    // Size of the result from the size of the selection; none keeps the selection's size.
    std::function<QSize(QSize)> resultSize;
};

// Lets the player choose the part of a picture to keep. `done` runs later on the main thread
// with success and the cropped picture.
class ImageCropper
{
  public:
    virtual ~ImageCropper() = default;
    virtual void Crop(const QImage& image, const CropSettings& settings, std::function<void(bool, QImage)> done) = 0;

    // The largest centred square of the picture.
    static QImage CenterSquare(const QImage& image);
    // While the width is over `maxWidth`, halve width and height (integer halving, both each time).
    static QSize HalveWhileWider(QSize size, int maxWidth = 512);

    static ImageCropper& Instance();
    static void SetInstance(std::unique_ptr<ImageCropper> instance);
};

// Keeps the centred selection of the fixed aspect ratio without asking: a phone's cropper
// would let the player move it.
class CenterSquareCropper : public ImageCropper
{
  public:
    void Crop(const QImage& image, const CropSettings& settings, std::function<void(bool, QImage)> done) override;
};

} // namespace platform

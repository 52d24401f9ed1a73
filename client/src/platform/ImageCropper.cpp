/*
 * Crops pictures without asking the player and hands the result back through a callback. Crop()
 * takes the centred square, adds an alpha channel and rescales when the settings ask, then queues
 * the answer on the event loop. A replaceable process-wide slot supplies the cropper.
 */
#include "platform/ImageCropper.h"

#include "platform/Deliver.h"

#include <QPointer>
#include <QTimer>

namespace platform {

namespace {
std::unique_ptr<ImageCropper>& Slot()
{
    static std::unique_ptr<ImageCropper> instance = std::make_unique<CenterSquareCropper>();
    return instance;
}
} // namespace

ImageCropper& ImageCropper::Instance()
{
    return *Slot();
}

void ImageCropper::SetInstance(std::unique_ptr<ImageCropper> instance)
{
    Slot() = instance ? std::move(instance) : std::make_unique<CenterSquareCropper>();
}

QImage ImageCropper::CenterSquare(const QImage& image)
{
    if (image.isNull())
        return {};
    const int side = qMin(image.width(), image.height());
    // Offsets round down: 101x50 gives side 50 at x 25, y 0.
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

QSize ImageCropper::HalveWhileWider(QSize size, int maxWidth)
{
    // With a limit of 512, 1200x800 becomes 600x400, then 300x200. The test against 0 ends the
    // loop for a negative limit.
    while (size.width() > maxWidth && size.width() > 0)
        size = QSize(size.width() / 2, size.height() / 2);
    return size;
}

void CenterSquareCropper::Crop(const QImage& image, const CropSettings& settings,
                               std::function<void(bool, QImage)> done)
{
    QImage result;
    if (!image.isNull()) {
        // Only the fixed 1:1 selection is supported; other ratios keep the largest centred square too.
        result = CenterSquare(image);
        if (settings.transparentBackground && !result.hasAlphaChannel())
            result = result.convertToFormat(QImage::Format_ARGB32);
        if (settings.resultSize) {
            const QSize size = settings.resultSize(result.size());
            // An invalid, empty or unchanged size leaves the square unscaled.
            if (size.isValid() && !size.isEmpty() && size != result.size())
                result = result.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    // Like a real cropper, the answer comes after the call returns.
    QTimer::singleShot(0, [done = std::move(done), result]() {
        // A null input picture arrives here as a null result and reports false.
        if (done)
            Deliver("Image cropper", [&] { done(!result.isNull(), result); });
    });
}

} // namespace platform

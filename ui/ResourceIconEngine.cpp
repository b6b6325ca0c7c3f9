/*
 * Serves an icon from compiled-in square images of fixed sizes. ImageSizeFor maps every request to
 * the smallest listed size that covers it, or to the largest there is. Image loads that file once
 * and caches it in images_. pixmap then scales the image to the size asked. Mode and state are
 * ignored throughout.
 */
#include "ui/ResourceIconEngine.h"

#include <QPainter>

#include <algorithm>

#include "ui/UiResources.h"

namespace ui {

QIcon ResourceIconEngine::Icon(int id) {
    return QIcon(new ResourceIconEngine(id));
}

ResourceIconEngine::ResourceIconEngine(int id) : id_(id) {}

// The icons are drawn the same in every mode and state: the program shows them only in the
// title bar, the tray and its boxes, never on a disabled or selected control.
QPixmap ResourceIconEngine::pixmap(const QSize& size, QIcon::Mode, QIcon::State) {
    if (size.isEmpty()) {
        return {};
    }
    // If the listed sizes were 16 and 32, a 20x24 request would take the 32 image and, keeping its
    // square shape, come back 20x20.
    const QPixmap& image = Image(ImageSizeFor(size));
    if (image.isNull() || size == image.size()) {
        return image;
    }
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void ResourceIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                               QIcon::State state) {
    const qreal scale = painter->device()->devicePixelRatio();
    // The pixmap is made in device pixels and tagged with the ratio, so drawPixmap fits it into
    // rect's logical size.
    QPixmap drawn = pixmap(rect.size() * scale, mode, state);
    drawn.setDevicePixelRatio(scale);
    painter->drawPixmap(rect, drawn);
}

QSize ResourceIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    const int imageSize = ImageSizeFor(size);
    // Never larger than asked, and never larger than the image that would be drawn.
    return QSize(imageSize, imageSize).boundedTo(size);
}

QList<QSize> ResourceIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    QList<QSize> sizes;
    for (const int size : UiResources::kIconSizes) {
        // Sizes above this bound are left out of the list, yet ImageSizeFor can still pick them.
        if (size <= UiResources::kLargestListedIconSize) {
            sizes.append(QSize(size, size));
        }
    }
    return sizes;
}

QIconEngine* ResourceIconEngine::clone() const {
    return new ResourceIconEngine(*this);
}

QString ResourceIconEngine::key() const {
    return QStringLiteral("ResourceIconEngine");
}

int ResourceIconEngine::ImageSizeFor(const QSize& size) {
    const int wanted = std::max(size.width(), size.height());
    const auto* found = std::find_if(UiResources::kIconSizes.begin(), UiResources::kIconSizes.end(),
                                     [wanted](int imageSize) { return imageSize >= wanted; });
    return found != UiResources::kIconSizes.end() ? *found : UiResources::kIconSizes.back();
}

const QPixmap& ResourceIconEngine::Image(int imageSize) {
    // try_emplace adds an empty pixmap only on a size's first request, so each file is read at
    // most once. A file that fails to load stays cached as a null pixmap.
    auto [entry, added] = images_.try_emplace(imageSize);
    if (added) {
        entry->second.load(UiResources::IconPath(id_, imageSize));
    }
    return entry->second;
}

}  // namespace ui

#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QPixmap>

#include <map>

namespace ui {

// An icon whose images are compiled-in files differing only in their size. Each image is read
// the first time a size near it is drawn: an icon made of many sizes costs nothing at start,
// where the stock engine decodes every file as it is added.
class ResourceIconEngine : public QIconEngine {
public:
    explicit ResourceIconEngine(int id);

    // The compiled-in icon of the resource id, read lazily: each image when a size near it is
    // first drawn.
    static QIcon Icon(int id);

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    // The smallest image at least as large as the box of size, or the largest there is.
    static int ImageSizeFor(const QSize& size);
    const QPixmap& Image(int imageSize);

    int id_;
    std::map<int, QPixmap> images_;
};

}  // namespace ui

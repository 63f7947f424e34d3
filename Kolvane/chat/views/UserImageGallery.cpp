#include "chat/views/UserImageGallery.h"

#include "chat/MessageImages.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

UserImageGallery::UserImageGallery(MessageImages* images, QStringList urls, QWidget* parent)
    : QWidget(parent)
    , m_images(images)
    , m_urls(std::move(urls)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    if (m_images)
        connect(m_images, &MessageImages::loaded, this, [this](const QString& reference) {
            if (m_urls.contains(reference)) {
                updateGeometry();
                update();
            }
        });
}

void UserImageGallery::setUrls(const QStringList& urls) {
    if (urls == m_urls)
        return;
    m_urls = urls;
    updateGeometry();
    update();
}

QRect UserImageGallery::imageRect(int index, int width) const {
    if (m_urls.size() == 1) {
        // One image keeps its aspect ratio; a placeholder is 200 square.
        QSize size(200, 200);
        if (const auto image = m_images ? m_images->image(m_urls.first()) : std::nullopt;
            image && !image->isNull())
            size = image->size().scaled(maxWidth, singleMaxHeight, Qt::KeepAspectRatio);
        return QRect(width - size.width(), 0, size.width(), size.height());
    }
    const int left = width - maxWidth;
    return QRect(left + (index % 2) * (tile + tileGap), (index / 2) * (tile + tileGap), tile, tile);
}

int UserImageGallery::heightForWidth(int width) const {
    if (m_urls.isEmpty())
        return 0;
    if (m_urls.size() == 1)
        return imageRect(0, width).height();
    const int rows = int((m_urls.size() + 1) / 2);
    return rows * tile + (rows - 1) * tileGap;
}

QSize UserImageGallery::sizeHint() const {
    return {maxWidth + 40, heightForWidth(maxWidth + 40)};
}

void UserImageGallery::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_urls.size(); ++i) {
        const QRect r = imageRect(i, width());
        QPainterPath clip;
        clip.addRoundedRect(r, 14, 14);
        const auto image = m_images ? m_images->image(m_urls[i]) : std::nullopt;
        painter.save();
        painter.setClipPath(clip);
        if (image && !image->isNull()) {
            const Qt::AspectRatioMode mode =
                m_urls.size() == 1 ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding;
            const QImage scaled =
                image->scaled(r.size() * devicePixelRatioF(), mode, Qt::SmoothTransformation);
            QRectF source(QPointF(0, 0), QSizeF(r.size()) * devicePixelRatioF());
            source.moveCenter(QRectF(scaled.rect()).center());
            painter.drawImage(r, scaled, source);
        } else {
            painter.fillRect(r, PulsePalette::color(PulseColor::PulseSurface2));
            painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
            painter.setFont(PulseFont::makeSystem(m_urls.size() == 1 ? 24 : 18, QFont::Normal));
            painter.drawText(r, Qt::AlignCenter, QStringLiteral("🖼"));
        }
        painter.restore();
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(clip);
    }
}

void UserImageGallery::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void UserImageGallery::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < m_urls.size(); ++i)
        if (imageRect(i, width()).contains(event->position().toPoint())) {
            emit imageTapped(i);
            return;
        }
}

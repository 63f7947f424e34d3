#include "ui/CachedGlowEffect.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

CachedGlowEffect::CachedGlowEffect(QObject* parent)
    : QGraphicsEffect(parent) {}

void CachedGlowEffect::setGlow(const QColor& color, qreal reach) {
    if (color == m_color && reach == m_reach)
        return;
    const bool grows = reach != m_reach;
    m_color = color;
    m_reach = reach;
    m_dirty = true;
    if (grows)
        updateBoundingRect();
    update();
}

void CachedGlowEffect::setStrength(qreal strength) {
    strength = std::clamp<qreal>(strength, 0, 1);
    if (strength == m_strength)
        return;
    m_strength = strength;
    update();
}

void CachedGlowEffect::invalidateGlow() {
    m_dirty = true;
}

QRectF CachedGlowEffect::boundingRectFor(const QRectF& rect) const {
    return rect.adjusted(-m_reach, -m_reach, m_reach, m_reach);
}

void CachedGlowEffect::sourceChanged(ChangeFlags) {
    m_dirty = true;
}

void CachedGlowEffect::draw(QPainter* painter) {
    // As Qt's own effects do: the widget drawn into a pixmap in device
    // coordinates, placed without the painter's transform (drawing the
    // source straight onto the painter lands it in the wrong place when a
    // parent is rendered into an image). While its look stays, the pixmap
    // drawn last is drawn again wherever the widget now is.
    const QTransform transform = painter->worldTransform();
    const QRectF logical = sourceBoundingRect(Qt::LogicalCoordinates);
    const QRect device = transform.mapRect(logical).toAlignedRect();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    QPoint offset = device.topLeft();
    if (m_dirty || m_source.isNull() || transform.type() > QTransform::TxTranslate ||
        m_source.devicePixelRatio() != ratio ||
        m_source.deviceIndependentSize() != QSizeF(device.size())) {
        m_source = sourcePixmap(Qt::DeviceCoordinates, &offset, NoPad);
        m_glow = {};
        m_dirty = false;
    }
    if (m_source.isNull())
        return;
    const bool glows = m_strength > 0 && m_reach > 0 && m_color.alpha() > 0;
    if (glows && m_glow.isNull())
        build(m_source);
    painter->setWorldTransform(QTransform());
    if (glows && !m_glow.isNull()) {
        const qreal opacity = painter->opacity();
        painter->setOpacity(opacity * m_strength);
        const qreal pad = std::ceil(m_reach) / m_source.devicePixelRatio();
        painter->drawImage(QPointF(offset) - QPointF(pad, pad), m_glow);
        painter->setOpacity(opacity);
    }
    painter->drawPixmap(offset, m_source);
    painter->setWorldTransform(transform);
}

void CachedGlowEffect::build(const QPixmap& source) {
    ++m_builds;
    const qreal ratio = source.devicePixelRatio();
    // The drawing's alpha with room for the glow around it, blurred over
    // `reach` device pixels, as a drop shadow blurs.
    const int pad = int(std::ceil(m_reach));
    QImage alpha(source.size() + QSize(2 * pad, 2 * pad), QImage::Format_Alpha8);
    alpha.fill(0);
    {
        const QImage drawn = source.toImage().convertToFormat(QImage::Format_Alpha8);
        for (int y = 0; y < drawn.height(); ++y)
            std::memcpy(alpha.scanLine(y + pad) + pad, drawn.constScanLine(y),
                        size_t(drawn.width()));
    }
    blurAlpha(alpha, m_reach);
    // Colour the blurred alpha: premultiplied, so every channel scales with it.
    QImage glow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    glow.setDevicePixelRatio(ratio);
    const QRgb full = qPremultiply(m_color.rgba());
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* in = alpha.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(glow.scanLine(y));
        for (int x = 0; x < alpha.width(); ++x) {
            const uint a = in[x];
            out[x] = qRgba(qRed(full) * a / 255, qGreen(full) * a / 255, qBlue(full) * a / 255,
                           qAlpha(full) * a / 255);
        }
    }
    m_glow = std::move(glow);
}

void CachedGlowEffect::blurAlpha(QImage& alpha, qreal radius) {
    if (radius <= 0 || alpha.isNull())
        return;
    // The weight of each new pixel in a running average, chosen so that a
    // full pixel's share has fallen to 2/255 `radius` pixels away.
    const float weight = float(1 - std::pow(2.0 / 255.0, 1.0 / radius));
    const int w = alpha.width();
    const int h = alpha.height();
    std::vector<float> values(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = alpha.constScanLine(y);
        for (int x = 0; x < w; ++x)
            values[size_t(y) * size_t(w) + size_t(x)] = line[x];
    }
    auto run = [weight](float* first, int count, int stride) {
        float z = first[0];
        for (int i = 0; i < count; ++i) {
            z += weight * (first[i * stride] - z);
            first[i * stride] = z;
        }
        z = first[(count - 1) * stride];
        for (int i = count - 1; i >= 0; --i) {
            z += weight * (first[i * stride] - z);
            first[i * stride] = z;
        }
    };
    for (int y = 0; y < h; ++y)
        run(values.data() + size_t(y) * size_t(w), w, 1);
    for (int x = 0; x < w; ++x)
        run(values.data() + x, h, w);
    for (int y = 0; y < h; ++y) {
        uchar* line = alpha.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] =
                uchar(std::clamp(std::lround(values[size_t(y) * size_t(w) + size_t(x)]), 0L, 255L));
    }
}

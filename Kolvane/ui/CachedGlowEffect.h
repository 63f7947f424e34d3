#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPixmap>

// A soft glow around a widget's drawing, the look of a drop shadow with no
// offset, whose strength may change every frame for the price of drawing two
// images. The widget's drawing and its blurred silhouette (at full strength)
// are made once, and made again only when the widget's look changes: a new
// size, a new pixel ratio or a change of the glow comes in by itself, a
// change of the widget's own drawing must be reported with invalidateGlow().
// A pulse then only fades the glow image in and out.
class CachedGlowEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit CachedGlowEffect(QObject* parent = nullptr);

    // The glow at full strength: its colour and how far it reaches beyond
    // the drawing, in points.
    void setGlow(const QColor& color, qreal reach);
    QColor color() const { return m_color; }
    qreal reach() const { return m_reach; }

    // 0 draws the widget alone, 1 the full glow under it.
    void setStrength(qreal strength);
    qreal strength() const { return m_strength; }

    // The widget draws differently: the next frame makes the glow again.
    void invalidateGlow();
    // How many times the glow was made (for tests and benchmarks).
    int builds() const { return m_builds; }

    QRectF boundingRectFor(const QRectF& rect) const override;

    // The alpha of `image` blurred in place the way a drop shadow blurs it:
    // a two-way exponential falloff that is down to 2/255 at `radius` pixels.
    static void blurAlpha(QImage& alpha, qreal radius);

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    void build(const QPixmap& source);

    QColor m_color;
    qreal m_reach = 0;
    qreal m_strength = 0;
    QPixmap m_source; // the widget as drawn last, in device pixels
    QImage m_glow;    // premultiplied, at the source's pixel ratio, `reach` wider each way
    bool m_dirty = true;
    int m_builds = 0;
};

#pragma once

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

// A one-time tip over the whole window: everything dimmed but a rounded
// cut-out around the target, a small arrow under the cut-out and a bubble
// with a title, a message and one button under the arrow. A tap on the dim
// (the cut-out included) or on the button emits `dismissed()`, once per tap.
// The keyboard answers as the mouse does: shown, the tip takes the focus onto
// its button and keeps Tab there, and Return (or Space on the ring) presses
// it while Escape dismisses the tip, as a tap on the dim does. Let go with
// deleteLater(), it gives the focus back to where it was before.
class CoachMarkOverlay : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QRectF targetFrame; // in the overlay's own coordinates
        std::optional<QString> title;
        QString message;
        QString ctaLabel;
    };

    static constexpr qreal scrimOpacity = 0.6;
    static constexpr qreal cutoutInset = -6;
    static constexpr qreal cutoutRadius = 14;
    static constexpr qreal arrowHeight = 10;
    static constexpr qreal arrowWidth = 14;
    static constexpr qreal bubbleGap = 8;
    static constexpr qreal bubbleMaxWidth = 320;
    static constexpr qreal bubbleSideInset = 14;

    // Where the parts go in a W × H overlay, for a bubble measured at
    // `bubbleSize` (zero before the first measurement).
    struct Geometry {
        QRectF hole;
        qreal arrowTop = 0;
        qreal arrowCenterX = 0;
        QPointF bubbleCenter;
        QRectF arrowRect() const;
    };
    static Geometry layout(const QRectF& targetFrame, const QSizeF& overlaySize,
                           const QSizeF& bubbleSize);

    explicit CoachMarkOverlay(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setTargetFrame(const QRectF& frame);
    QWidget* bubble() const { return m_bubble; }
    QAbstractButton* ctaButton() const { return m_cta; }
    Geometry geometryNow() const;

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeBubble();
    void dismiss();

    Fields m_fields;
    QWidget* m_bubble;
    QAbstractButton* m_cta;
};

#pragma once

#include "ui/PulsePalette.h"

#include <QFont>
#include <QPushButton>
#include <QString>

class PulseLabel;
class QWidget;

// A wrapping label of the funnel's screens: `text` in `font` and `color`,
// its height growing with the wrapped text.
PulseLabel* funnelLabel(const QString& text, const QFont& font, const ThemedColor& color,
                        Qt::Alignment alignment, QWidget* parent);

// Paints an image of the onboarding's artwork ("BrandMark", "founder-stage0",
// ...) to fill `box`, cropped to keep its aspect (scaled to fill) or fitted
// inside it. False when there is no such image.
bool paintFunnelImage(class QPainter& painter, const QString& name, const QRectF& box, bool fill);
bool funnelImageExists(const QString& name);

// A plain button of the funnel's screens: its text in `font` and `color`,
// no chrome; the whole rectangle takes taps.
class FunnelTextButton : public QPushButton {
    Q_OBJECT

public:
    FunnelTextButton(const QString& text, const QFont& font, const ThemedColor& color,
                     QWidget* parent = nullptr);

private:
    void applyColor();

    ThemedColor m_color;
};

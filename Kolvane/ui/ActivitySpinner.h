#pragma once

#include "ui/PulsePalette.h"

#include <QTimer>
#include <QWidget>

// The indeterminate progress spinner: spokes that turn while it is shown, in
// one tint, at a scale of the standard 20-point size.
class ActivitySpinner : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal baseSide = 20;
    static constexpr int spokes = 8;

    explicit ActivitySpinner(ThemedColor tint, qreal scale = 1.0, QWidget* parent = nullptr);

    ThemedColor tint() const { return m_tint; }
    qreal scale() const { return m_scale; }
    // The spoke drawn brightest, advancing while the spinner is shown.
    int phase() const { return m_phase; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ThemedColor m_tint;
    qreal m_scale;
    int m_phase = 0;
    QTimer m_timer;
};

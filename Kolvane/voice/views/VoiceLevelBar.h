#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// An input level as a horizontal capsule: a neutral track across the whole
// width and a fill in `tint` from the leading edge. Screen readers skip it.
class VoiceLevelBar : public QWidget {
    Q_OBJECT

public:
    VoiceLevelBar(QColor tint, int barHeight, QWidget* parent = nullptr);

    // The fill's width for a level in a bar `width` wide (the level clamped
    // to 0...1).
    static qreal fillWidth(float level, qreal width);

    float level() const { return m_level; }
    void setLevel(float level);
    void setTint(const QColor& tint);
    // The width being drawn now (it eases towards fillWidth()).
    qreal drawnFill() const;
    QSize sizeHint() const override { return {120, m_barHeight}; }
    QSize minimumSizeHint() const override { return {8, m_barHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
    int m_barHeight;
    float m_level = 0;
    qreal m_shown = 0; // the drawn level, 0...1
    QVariantAnimation* m_animation;
};

#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class QPainter;

// The outline of a glass background.
struct GlassShape {
    enum class Kind {
        circle,
        capsule,
        roundedRectangle
    };
    Kind kind = Kind::capsule;
    qreal cornerRadius = 0; // roundedRectangle only

    static GlassShape circle() { return {Kind::circle, 0}; }
    static GlassShape capsule() { return {Kind::capsule, 0}; }
    static GlassShape roundedRectangle(qreal radius) { return {Kind::roundedRectangle, radius}; }

    QPainterPath path(const QRectF& rect) const;
};

// Gives a control a glass background: a translucent fill tinted with
// PulseGlassTint (with a faint highlight falling from the top edge, which is
// what makes it read as glass rather than as a flat fill), outlined in
// PulseGlassBorder at `lineWidth`.
struct GlassControlModifier {
    GlassShape shape;
    qreal lineWidth = 1;

    // Draws the background for a control occupying `rect`. The border is
    // centred on the outline, which is inset by half the line width so the
    // whole stroke stays inside the control.
    void paint(QPainter& painter, const QRectF& rect) const;

    // Hosts `content` on a glass background of this shape.
    QWidget* apply(QWidget* content, QWidget* parent = nullptr) const;
};

// The host widget of GlassControlModifier::apply.
class GlassControl : public QWidget {
    Q_OBJECT

public:
    GlassControl(QWidget* content, GlassControlModifier modifier, QWidget* parent = nullptr);

    const GlassControlModifier& modifier() const { return m_modifier; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlassControlModifier m_modifier;
};

/*
 * Supplies the text, artwork and plain buttons that the funnel's screens share. Labels and buttons
 * take a ThemedColor instead of a fixed colour, and artwork is looked up by name among the SVG
 * files compiled into the application's resources.
 */
#include "onboarding/views/FunnelText.h"

#include "ui/Appearance.h"
#include "ui/PulseLabel.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

PulseLabel* funnelLabel(const QString& text, const QFont& font, const ThemedColor& color,
                        Qt::Alignment alignment, QWidget* parent) {
    PulseLabel* label = PulseLabel::label(text, font, color, parent, true);
    label->setAlignment(alignment);
    // Qt::AlignCenter contains AlignHCenter, so it turns balancing on too; left-aligned text keeps
    // ordinary wrapping.
    label->setBalancedLines(alignment & Qt::AlignHCenter);
    // Keeps the height-for-width that word wrap turned on.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

namespace {

QString imagePath(const QString& name) {
    return QStringLiteral(":/onboarding/images/%1.svg").arg(name);
}

} // namespace

bool funnelImageExists(const QString& name) {
    return QFile::exists(imagePath(name));
}

bool paintFunnelImage(QPainter& painter, const QString& name, const QRectF& box, bool fill) {
    // The lookup and the parse are separate failures: a missing resource or an SVG that can't be
    // read returns false before anything is painted, so the caller can draw something else.
    if (!funnelImageExists(name))
        return false;
    QSvgRenderer renderer(imagePath(name));
    if (!renderer.isValid())
        return false;
    const QSizeF natural = renderer.defaultSize();
    // For a 100 x 50 image in a 60 x 60 box, filling gives 120 x 60, of which 30 is cropped on the
    // left and right; fitting gives 60 x 30, with 15 left free above and below.
    QSizeF size =
        natural.scaled(box.size(), fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(box.center());
    painter.save();
    // Intersecting keeps a clip the caller has already set; replacing it could let the image paint
    // outside that area.
    painter.setClipRect(box, Qt::IntersectClip);
    renderer.render(&painter, target);
    painter.restore();
    return true;
}

FunnelTextButton::FunnelTextButton(const QString& text, const QFont& font, const ThemedColor& color,
                                   QWidget* parent)
    : QPushButton(text, parent)
    , m_color(color) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(font);
    applyColor();
    // The style sheet holds the colour as fixed numbers, so it has to be written again when the
    // scheme changes; a repaint alone would show the old colour.
    Appearance::current().followColorScheme(this, [this] { applyColor(); });
}

void FunnelTextButton::applyColor() {
    const QColor color = m_color.resolve();
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: "
                                 "rgba(%1, %2, %3, %4); padding: 4px 8px; }")
                      .arg(color.red())
                      .arg(color.green())
                      .arg(color.blue())
                      .arg(color.alphaF()));
}

/*
 * Replaces the base style's scroll bar geometry, hit testing and drawing with one consistent set,
 * and draws two overflow icons itself. The handle's place is computed once, in handleRect();
 * subControlRect() derives the page areas from it, and both the hit test and the drawing ask
 * subControlRect(), so what is seen and what is clicked stay in step. Other controls, metrics,
 * hints and icons pass through to the proxied style.
 */
#include "ui/ThinScrollBarStyle.h"

#include "ui/PulsePalette.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QStyleOptionSlider>

namespace {

// The handle's rectangle along the whole track.
QRect handleRect(const QStyleOptionSlider& bar) {
    // The handle's share of the track is the page's share of the whole content: a track of 200
    // with range 300 and page 100 gives 200 * 100 / 400 = 50. With no range it fills the track.
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const int length = horizontal ? bar.rect.width() : bar.rect.height();
    const int range = bar.maximum - bar.minimum;
    int handle = length;
    if (range > 0) {
        // Widened to 64 bits because track length times page step can exceed an int for long
        // content.
        handle = int(qint64(length) * bar.pageStep / (range + bar.pageStep));
        // The lower bound is itself capped at the track length: on a track of 20 the minimum of 28
        // would exceed the upper bound, which std::clamp does not allow.
        handle = std::clamp(handle, std::min(ThinScrollBarStyle::minimumHandle, length), length);
    }
    // Uses the slider position rather than the value, so the handle follows a drag even while the
    // value has yet to change. The handle travels over the track less its own length: 150 of 300
    // with a 50 handle on 200 starts at 75.
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                      length - handle, bar.upsideDown);
    return horizontal ? QRect(bar.rect.left() + start, bar.rect.top(), handle, bar.rect.height())
                      : QRect(bar.rect.left(), bar.rect.top() + start, bar.rect.width(), handle);
}

} // namespace

int ThinScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                    const QWidget* widget) const {
    switch (metric) {
    // Reports the same minimum that handleRect() applies; the two have to change together.
    case PM_ScrollBarExtent:
        return extent;
    case PM_ScrollBarSliderMin:
        return minimumHandle;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ThinScrollBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const {
    // Keeps the bars from being treated as transient ones that show only while scrolling.
    if (hint == SH_ScrollBar_Transient)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ThinScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                         SubControl sub, const QWidget* widget) const {
    // The cast gives null for a missing option or one of another type, which then goes to the base
    // style.
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect handle = handleRect(*bar);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        return {}; // no arrow buttons
    case SC_ScrollBarGroove:
        return bar->rect;
    case SC_ScrollBarSlider:
        return handle;
    // The page areas are the track before and after the handle. QRect corners are inclusive, hence
    // the steps of one: a handle from 75 to 124 leaves 0 to 74 and 125 to 199 on a track of 200.
    // With the handle at the start, the area before it is empty and contains no point.
    case SC_ScrollBarSubPage:
        return horizontal
                   ? QRect(bar->rect.topLeft(), QPoint(handle.left() - 1, bar->rect.bottom()))
                   : QRect(bar->rect.topLeft(), QPoint(bar->rect.right(), handle.top() - 1));
    case SC_ScrollBarAddPage:
        return horizontal
                   ? QRect(QPoint(handle.right() + 1, bar->rect.top()), bar->rect.bottomRight())
                   : QRect(QPoint(bar->rect.left(), handle.bottom() + 1), bar->rect.bottomRight());
    default:
        return {};
    }
}

QStyle::SubControl ThinScrollBarStyle::hitTestComplexControl(ComplexControl control,
                                                             const QStyleOptionComplex* option,
                                                             const QPoint& position,
                                                             const QWidget* widget) const {
    if (control != CC_ScrollBar)
        return QProxyStyle::hitTestComplexControl(control, option, position, widget);
    // The three areas do not overlap and together cover the track, so the groove needs no test of
    // its own; a point outside them hits nothing.
    for (const SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
        if (subControlRect(control, option, sub, widget).contains(position))
            return sub;
    }
    return SC_None;
}

void ThinScrollBarStyle::drawComplexControl(ComplexControl control,
                                            const QStyleOptionComplex* option, QPainter* painter,
                                            const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum)
        return; // nothing to scroll: no handle
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor color = PulsePalette::color(PulseColor::PulseInkMute);
    // The mouse state belongs to the whole bar, so the handle darkens only when the slider is also
    // the active part.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                        (bar->state & (State_MouseOver | State_Sunken));
    color.setAlphaF(active ? 0.75 : 0.45);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    // Only the drawing is inset: on a bar 8 wide the handle shows 4 wide with a radius of 2, while
    // the full width can still be grabbed.
    const QRectF handle =
        QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
    const qreal radius = std::min(handle.width(), handle.height()) / 2;
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
}

QIcon ThinScrollBarStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                       const QWidget* widget) const {
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    // A double chevron pointing where the hidden items are.
    const QColor ink = (option ? option->palette : QApplication::palette())
                           .color(QPalette::Active, QPalette::ButtonText);
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Two strokes side by side, the first through (4.5, 4.5), (7.5, 8) and (4.5, 11.5), pointing
    // right. Swapping x and y for the vertical extension makes them point down.
    for (const qreal at : {4.5, 9.0}) {
        QPolygonF chevron{QPointF(at, 4.5), QPointF(at + 3, 8), QPointF(at, 11.5)};
        if (icon == SP_ToolBarVerticalExtensionButton)
            for (QPointF& point : chevron)
                point = QPointF(point.y(), point.x());
        painter.drawPolyline(chevron);
    }
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(picture);
}

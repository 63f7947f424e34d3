/*
 * Shows a row of pill-shaped buttons, one for each DayGap it is given, which fade and scale in and
 * out as the list changes. setChips() compares the new list with the chips on screen, reuses those
 * with the same gap, creates the missing ones and starts the others fading out. m_chips holds the
 * wanted list, while m_views also holds chips that are still leaving, so the two can differ until
 * a fade ends. A click on a chip that is not leaving comes out as chipTapped().
 */
#include "day/views/ContextChipStrip.h"

#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// The height of the chip area alone; the widget is fixed at 44 + 8 = 52 with the padding below.
constexpr int stripHeight = 44;
constexpr int horizontalPadding = 14;
constexpr int bottomPadding = 8;
constexpr int chipSpacing = 8;
constexpr int chipPaddingX = 12;
constexpr int chipPaddingY = 8;
constexpr int iconSpacing = 4;
constexpr int chipIconSide = 13; // matches a 12-point semibold symbol
constexpr int textPixelSize = 14;
constexpr int transitionMs = 180;
constexpr qreal hiddenScale = 0.9;

QFont chipFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(textPixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

// The bundled monochrome icon, recoloured.
QPixmap tintedIcon(const QString& name, const QColor& color, qreal pixelRatio) {
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    // Rendered at device pixels and rounded up, so that the icon stays sharp: a ratio of 2 gives
    // 26 pixels, and 1.25 gives 16.25, so 17.
    const int side = qCeil(chipIconSide * pixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is turned into a pixmap.
        QPainter painter(&image);
        renderer.render(&painter);
        // SourceIn keeps the fill only where the icon has already left opacity, so the shape stays
        // and its own colours are replaced.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

} // namespace

class ContextChip : public QAbstractButton {
public:
    ContextChip(DayGap gap, QWidget* parent)
        : QAbstractButton(parent)
        , m_gap(gap) {
        setText(DayGaps::chipLabel(gap));
        setAccessibleName(text());
        // The class has no Q_OBJECT macro, so the text is translated in the strip's context.
        setAccessibleDescription(
            ContextChipStrip::tr("Prefills the message box so you can send it"));
        setFont(chipFont(font()));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_animation.setDuration(transitionMs);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& value) {
                             m_presence = value.toReal();
                             update();
                         });
    }

    DayGap gap() const { return m_gap; }
    bool isLeaving() const { return m_leaving; }
    qreal presence() const { return m_presence; }

    // Fades and scales in (or out, then runs `gone`).
    void transition(bool visible, std::function<void()> gone = {}) {
        m_leaving = !visible;
        setEnabled(visible);
        // Drops the callback of an earlier fade-out. Otherwise a chip wanted again halfway through
        // would still be removed when its new animation ends.
        QObject::disconnect(m_finished);
        m_animation.stop();
        const qreal target = visible ? 1.0 : 0.0;
        if (Appearance::current().reduceMotion()) {
            m_presence = target;
            update();
            // Not called directly, because setChips() is still looping over m_views when it starts
            // a fade-out, and the callback removes an entry from that list.
            if (gone)
                QTimer::singleShot(0, this, std::move(gone));
            return;
        }
        // Starting from the present value avoids a jump when a fade is reversed: a chip at 0.4 on
        // its way out goes from 0.4 back up to 1.
        m_animation.setStartValue(m_presence);
        m_animation.setEndValue(target);
        if (gone)
            m_finished =
                QObject::connect(&m_animation, &QVariantAnimation::finished, this, std::move(gone));
        m_animation.start();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // The fixed parts add up to 12 + 13 + 4 + 12 = 41, so a label 80 wide gives a chip 121
        // wide. paintEvent() lays out with the same constants, so the two have to change together.
        const int width = chipPaddingX + chipIconSide + iconSpacing +
                          metrics.horizontalAdvance(text()) + chipPaddingX;
        const int height = chipPaddingY + qMax(chipIconSide, metrics.height()) + chipPaddingY;
        return {width, height};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_presence);
        const QPointF centre = QRectF(rect()).center();
        // Runs from 0.9 at presence 0 through 0.95 at 0.5 to full size at 1. The translations
        // around it keep the chip's centre in place.
        const qreal scale = hiddenScale + (1 - hiddenScale) * m_presence;
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);

        // The half-unit inset keeps the one-wide outline inside the widget, where it would
        // otherwise be cut off at the edges.
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = capsule.height() / 2;
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
        painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
        painter.drawRoundedRect(capsule, radius, radius);

        const int iconTop = (height() - chipIconSide) / 2;
        painter.drawPixmap(chipPaddingX, iconTop,
                           tintedIcon(DayGaps::iconName(m_gap),
                                      PulsePalette::color(PulseColor::PulseBlue),
                                      devicePixelRatioF()));
        painter.setPen(PulsePalette::color(PulseColor::PulseInk));
        painter.setFont(font());
        const QRect textRect(chipPaddingX + chipIconSide + iconSpacing, 0,
                             width() - chipPaddingX * 2 - chipIconSide - iconSpacing, height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    }

    // Only the capsule answers taps.
    bool hitButton(const QPoint& pos) const override {
        return capsule(QRectF(rect())).contains(pos);
    }

private:
    DayGap m_gap;
    QVariantAnimation m_animation;
    QMetaObject::Connection m_finished;
    // Used as both opacity and scale progress. It starts at 0, so a new chip's first transition
    // fades in from nothing.
    qreal m_presence = 0;
    bool m_leaving = false;
};

ContextChipStrip::ContextChipStrip(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(horizontalPadding, 0, horizontalPadding, bottomPadding);
    m_layout->setSpacing(chipSpacing);
    // This stretch stays the last item and pushes the chips to the left; relayout() inserts in
    // front of it.
    m_layout->addStretch(1);
    setFixedHeight(stripHeight + bottomPadding);
    Appearance::current().followColorScheme(this, [this] {
        for (ContextChip* view : std::as_const(m_views))
            view->update();
    });
}

ContextChipStrip::~ContextChipStrip() = default;

void ContextChipStrip::setChips(const QList<DayGap>& chips) {
    if (chips == m_chips)
        return;
    m_chips = chips;

    QList<ContextChip*> order;
    for (DayGap gap : chips) {
        ContextChip* view = nullptr;
        // Leaving chips are searched too, so a gap that returns during its fade-out gets its old
        // chip back instead of a second one. Matching is by gap alone, so the list is expected to
        // name each gap once.
        for (ContextChip* existing : std::as_const(m_views)) {
            if (existing->gap() == gap)
                view = existing;
        }
        if (!view) {
            view = new ContextChip(gap, this);
            connect(view, &QAbstractButton::clicked, this, [this, view] {
                if (!view->isLeaving())
                    tapped(view->gap());
            });
            view->transition(true);
            // A child added to a parent that is already on screen stays hidden until it is shown
            // explicitly.
            view->setVisible(true);
        } else if (view->isLeaving()) {
            view->transition(true);
        }
        order.append(view);
    }
    // Chips that are no longer wanted stay where they were while they fade out.
    for (qsizetype i = 0; i < m_views.size(); ++i) {
        ContextChip* view = m_views.at(i);
        if (order.contains(view))
            continue;
        // With A, B, C on screen and A, C wanted, `order` starts as A, C and B goes back in at
        // index 1, giving A, B, C while B fades.
        order.insert(qMin(i, order.size()), view);
        // A chip already on its way out keeps its running fade and the callback set for it.
        if (!view->isLeaving()) {
            // Runs when the fade is over. The chip is deleted later rather than at once, because
            // this can be called from a signal of its own animation.
            view->transition(false, [this, view] {
                m_views.removeOne(view);
                m_layout->removeWidget(view);
                view->deleteLater();
            });
        }
    }
    m_views = order;
    relayout();
}

void ContextChipStrip::relayout() {
    // Everything is taken out and put back by index, so the layout follows m_views exactly. For a
    // chip just created the removal does nothing.
    for (ContextChip* view : std::as_const(m_views))
        m_layout->removeWidget(view);
    for (qsizetype i = 0; i < m_views.size(); ++i)
        m_layout->insertWidget(static_cast<int>(i), m_views.at(i), 0, Qt::AlignVCenter);
}

void ContextChipStrip::tapped(DayGap gap) {
    emit chipTapped(gap);
}

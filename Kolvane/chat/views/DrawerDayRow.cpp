/*
 * Draws one day as a hand-painted button row. derive() turns the raw fields into a Display, from
 * which painting, size and spoken name are taken. follow() then moves the three fading markers
 * towards the Display's flags, and their current opacities, not the flags, decide whether painting
 * gives them room. New fields must therefore be derived before the markers follow them.
 */
#include "chat/views/DrawerDayRow.h"

#include "day/DayState.h"
#include "day/RelativeDayFormat.h"
#include "platform/CheckedRounding.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/TemplateImage.h"

#include <QPainter>

#include <cmath>

namespace {

// Whole grams on screen: rounded half away from zero.
std::optional<QString> grams(const std::optional<double>& value, QChar letter) {
    if (!value)
        return std::nullopt;
    // A missing value gives no text at all, while one that cannot be rounded gives a dash with the
    // letter. For example 120.6 with 'p' becomes "121p".
    const auto rounded = roundedInteger(*value);
    if (!rounded)
        return QStringLiteral("\u2014") + letter;
    return QString::number(*rounded) + letter;
}

// Whole grams spoken: truncated toward zero; missing or unusable counts as 0.
qint64 spokenGrams(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value))
        return 0;
    // Truncating first leaves the rounding nothing to change: 120.6 is spoken as 120 although the
    // row shows 121.
    const auto truncated = roundedInteger(std::trunc(*value));
    return truncated.value_or(0);
}

QFont monoDigits(qreal size, QFont::Weight weight) {
    return PulseFont::makeSystemVariant(size, weight, PulseFont::Variant::monospaced);
}

} // namespace

DrawerDayRow::Display DrawerDayRow::derive(const Fields& fields, const QDateTime& now) {
    const auto& row = fields.row;
    Display d;
    // Future and placeholder days share the softer title and get no hit dot.
    const bool dimmed = row.isFuture || row.isPlaceholder;
    d.title = RelativeDayFormat::title(row.threadLocalDate, now);
    d.titleColor = dimmed ? PulseColor::PulseInkSoft : PulseColor::PulseInk;
    if (row.totals) {
        d.protein = grams(row.totals->proteinG, u'p');
        d.fat = grams(row.totals->fatG, u'f');
        d.carbs = grams(row.totals->carbsG, u'c');
        if (row.totals->kcal)
            d.kcal = QString::number(*row.totals->kcal) + QStringLiteral(" kcal");
    }
    d.showsStreamingDots = fields.isStreaming;
    d.showsUnreadDot = fields.isUnread;
    // A plan on a future day is not marked, but a placeholder day that is not in the future can
    // still show one.
    d.showsOpenPlan = row.hasOpenPlan && !row.isFuture;
    d.showsHitDot = !dimmed;
    // The colour is set even when the dot is hidden; showsHitDot alone decides whether it is
    // drawn. Warn and bad look the same here.
    switch (DayState::evaluateHitState(row.totals, row.targets)) {
    case DayHitState::noData:
        d.hitColor = PulseColor::PulseInkMute;
        break;
    case DayHitState::good:
        d.hitColor = PulseColor::PulseGood;
        break;
    case DayHitState::warn:
    case DayHitState::bad:
        d.hitColor = PulseColor::PulseWarn;
        break;
    }
    QStringList types;
    for (const auto& entry : row.training.value_or(QList<DayTrainingEntry>{}))
        types << entry.type;
    if (row.weightKg)
        d.weight = QString::asprintf("%.1f kg", *row.weightKg);
    if (!types.isEmpty())
        d.training = types.join(QStringLiteral(" \u00B7 "));
    // The same two conditions fill weight and training above, so a second line that is shown has
    // at least one of them to draw.
    d.showsSecondLine = row.weightKg.has_value() || !types.isEmpty();
    d.background = fields.isCurrent ? ThemedColor(PulseColor::PulseSurface2) : ThemedColor::clear();

    QString totals = tr("no totals");
    if (row.totals) {
        // Spoken totals name each value, unlike the painted ones, which leave out what is missing.
        // With protein 120.6, no fat, no carbs and 1850 kcal this reads "P 120 F 0 C 0 1850 kcal".
        totals = QStringLiteral("P %1 F %2 C %3 %4 kcal")
                     .arg(spokenGrams(row.totals->proteinG))
                     .arg(spokenGrams(row.totals->fatG))
                     .arg(spokenGrams(row.totals->carbsG))
                     .arg(row.totals->kcal.value_or(0));
    }
    QStringList spoken{d.title + QStringLiteral(", ") + totals};
    if (d.showsOpenPlan)
        spoken << tr("open plan, not yet eaten or discarded");
    // The pulsing dots read as one element.
    if (d.showsStreamingDots)
        spoken << tr("Reply in progress");
    d.accessibleName = spoken.join(QStringLiteral(", "));
    return d;
}

// One marker's opacity, eased over 0.15 s towards whether it shows.
struct DrawerDayRow::Fade {
    QVariantAnimation animation;
    qreal value = 0;
};

DrawerDayRow::DrawerDayRow(Fields fields, QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // The press usually changes the list, which gives this row new fields
    // while the receivers run: they get a copy of the day.
    connect(this, &QAbstractButton::clicked, this, [this] {
        const QString day = m_fields.row.threadLocalDate;
        emit tapped(day);
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
    // One Fade for each Marker, in the order of the enum. The captured raw pointer stays valid
    // because the row owns the Fades and does not replace them after construction.
    for (auto& fade : m_fades) {
        fade = std::make_unique<Fade>();
        fade->animation.setDuration(markerFadeMs);
        fade->animation.setEasingCurve(QEasingCurve::OutCubic);
        Fade* raw = fade.get();
        connect(&fade->animation, &QVariantAnimation::valueChanged, this,
                [this, raw](const QVariant& v) {
                    raw->value = v.toReal();
                    update();
                });
    }
    // The streaming dots pulse by themselves while they show.
    m_pulse = new QVariantAnimation(this);
    // The phase runs evenly from 0 to 1 and starts over. Both ends mean the same point of the
    // cosine in paintEvent(), so the restart does not show as a jump.
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(dotsPulseMs);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_pulsePhase = v.toReal();
        update();
    });
    // Set only now because follow() needs the fades and the pulse animation to exist, and reads
    // m_display through followPulse().
    m_fields = std::move(fields);
    m_display = derive(m_fields, m_fields.now);
    // A new row shows its markers as they are, without fading them in.
    follow(Marker::streaming, m_display.showsStreamingDots, false);
    follow(Marker::unread, m_display.showsUnreadDot, false);
    follow(Marker::openPlan, m_display.showsOpenPlan, false);
    setAccessibleName(m_display.accessibleName);
}

DrawerDayRow::~DrawerDayRow() = default;

void DrawerDayRow::setFields(Fields fields) {
    m_fields = std::move(fields);
    // Must come before the follow() calls: they take their targets from the new display, and
    // followPulse() reads it too.
    m_display = derive(m_fields, m_fields.now);
    const bool animate = !Appearance::current().reduceMotion();
    follow(Marker::streaming, m_display.showsStreamingDots, animate);
    follow(Marker::unread, m_display.showsUnreadDot, animate);
    follow(Marker::openPlan, m_display.showsOpenPlan, animate);
    setAccessibleName(m_display.accessibleName);
    // The second line may have come or gone, which changes the height that sizeHint() reports.
    updateGeometry();
    update();
}

DrawerDayRow::Fade& DrawerDayRow::fade(Marker marker) const {
    // The enum value is the array index, so a new Marker also needs a larger m_fades.
    return *m_fades[int(marker)];
}

qreal DrawerDayRow::markerOpacity(Marker marker) const {
    return fade(marker).value;
}

void DrawerDayRow::follow(Marker marker, bool shown, bool animate) {
    Fade& f = fade(marker);
    const qreal target = shown ? 1 : 0;
    const bool running = f.animation.state() == QAbstractAnimation::Running;
    // A running fade is judged by where it is heading, a resting one by where it stands. Otherwise
    // each setFields() during a fade would restart it. At 0.4 on the way to 1, shown = true leaves
    // the fade alone, while shown = false turns it round from 0.4 towards 0.
    if (running ? f.animation.endValue().toReal() == target : f.value == target) {
        followPulse();
        return;
    }
    f.animation.stop();
    if (animate) {
        f.animation.setStartValue(f.value);
        f.animation.setEndValue(target);
        f.animation.start();
    } else {
        // No repaint is requested here; setFields() calls update() after its follow() calls.
        f.value = target;
    }
    followPulse();
}

void DrawerDayRow::followPulse() {
    // The flag is tested as well as the opacity because a fade-in starts at opacity 0, when the
    // opacity alone would not start the pulse.
    const bool pulse = markerOpacity(Marker::streaming) > 0 || m_display.showsStreamingDots;
    if (pulse && !Appearance::current().reduceMotion()) {
        if (m_pulse->state() != QAbstractAnimation::Running)
            m_pulse->start();
    } else {
        m_pulse->stop();
        // With the pulse stopped the phase rests at 0, and paintEvent() draws the dots at full
        // glow instead of using the wave.
        m_pulsePhase = 0;
    }
}

QSize DrawerDayRow::sizeHint() const {
    // Repeats the vertical layout of paintEvent(), so the two must change together. With line
    // heights of 17 and 13 the row is 12 + 17 + 2 + 13 + 12 = 56 high, or 41 without the second
    // line.
    const int top = QFontMetrics(PulseFont::makeSystem(14, QFont::DemiBold)).height();
    const int second =
        m_display.showsSecondLine ? 2 + QFontMetrics(monoDigits(10, QFont::Bold)).height() : 0;
    return {260, 12 + top + second + 12};
}

// The title is drawn from the left, while x moves leftwards from the trailing edge through the
// markers and then the totals. Each part starts where the one before it left x, so the order of
// the blocks is the layout.
void DrawerDayRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Display& d = m_display;
    if (!d.background.isClear())
        painter.fillRect(rect(), d.background.resolve());

    const QFont titleFont = PulseFont::makeSystem(14, QFont::DemiBold);
    const QFontMetrics titleMetrics(titleFont);
    const int lineTop = 12;
    const int baseline = lineTop + titleMetrics.ascent();
    const int centerY = lineTop + titleMetrics.height() / 2;
    painter.setFont(titleFont);
    painter.setPen(d.titleColor.resolve());
    painter.drawText(14, baseline, d.title);

    // Markers from the trailing edge inwards: hit dot, open plan, unread, streaming.
    qreal x = width() - 14;
    // A marker keeps its place while it fades out, so the numbers slide
    // only once it has gone.
    auto dot = [&](const ThemedColor& colour, qreal opacity) {
        painter.setOpacity(opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour.resolve());
        painter.drawEllipse(QRectF(x - 8, centerY - 4, 8, 8));
        painter.setOpacity(1);
        // The dot's width plus the gap after it. In a row 260 wide x starts at 246, the first dot
        // covers 238 to 246, and the next marker ends at 230.
        x -= 8 + 8;
    };
    if (d.showsHitDot)
        dot(d.hitColor, 1);
    if (const qreal plan = markerOpacity(Marker::openPlan); plan > 0) {
        painter.setOpacity(plan);
        TemplateImage::paintSymbol(painter, QStringLiteral("fork.knife"), QPointF(x - 7, centerY),
                                   11, PulsePalette::color(PulseColor::PulseWarn));
        painter.setOpacity(1);
        x -= 14 + 8;
    }
    if (const qreal unread = markerOpacity(Marker::unread); unread > 0)
        dot(PulseColor::PulseBlue, unread);
    if (const qreal streaming = markerOpacity(Marker::streaming); streaming > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseInkMute));
        for (int i = 0; i < 3; ++i) {
            // Each dot brightens in turn, a third of the pulse after the one before.
            const qreal wave = std::fmod(m_pulsePhase + 1.0 - i / 3.0, 1.0);
            // The glow swings between 1 at wave 0 and 0.35 at wave 0.5, so a dot never goes out
            // completely while the marker is shown.
            const qreal glow = m_pulse->state() == QAbstractAnimation::Running
                                   ? 0.35 + 0.65 * (0.5 + 0.5 * std::cos(wave * 2 * M_PI))
                                   : 1.0;
            painter.setOpacity(streaming * glow);
            // The dots are 4 wide and 6 apart, with the last one at the trailing edge: their left
            // sides lie at x - 16, x - 10 and x - 4. That is 16 in total, to which the step below
            // adds a gap of 8.
            painter.drawEllipse(QRectF(x - 4 - (2 - i) * 6, centerY - 2, 4, 4));
        }
        painter.setOpacity(1);
        x -= 3 * 4 + 2 * 2 + 8;
    }

    // Totals, right-aligned before the markers: protein, fat, carbs, kcal.
    struct Piece {
        QString text;
        QFont font;
        QColor colour;
        int gapBefore;
    };
    QList<Piece> pieces;
    const QFont gramFont = monoDigits(12, QFont::Normal);
    if (d.protein)
        pieces.append({*d.protein, gramFont, PulsePalette::color(PulseColor::PulseBlue), 4});
    if (d.fat)
        pieces.append({*d.fat, gramFont, PulsePalette::color(PulseColor::PulseFat), 4});
    if (d.carbs)
        pieces.append({*d.carbs, gramFont, PulsePalette::color(PulseColor::PulseCarb), 4});
    if (d.kcal)
        pieces.append({*d.kcal, monoDigits(10, QFont::Bold),
                       PulsePalette::color(PulseColor::PulseInkSoft), 6});
    // Runs backwards because x marks the right edge of the next piece. With x at 208, a kcal text
    // 50 wide starts at 158, and its gap of 6 makes the carbs end at 152.
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        const auto& piece = pieces[i];
        const int w = QFontMetrics(piece.font).horizontalAdvance(piece.text);
        painter.setFont(piece.font);
        painter.setPen(piece.colour);
        painter.drawText(QPointF(x - w, baseline), piece.text);
        x -= w + piece.gapBefore;
    }

    if (!d.showsSecondLine)
        return;
    const QFont small = monoDigits(10, QFont::Bold);
    const QFontMetrics smallMetrics(small);
    const int secondBaseline = lineTop + titleMetrics.height() + 2 + smallMetrics.ascent();
    painter.setFont(small);
    qreal left = 14;
    if (d.weight) {
        painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
        painter.drawText(QPointF(left, secondBaseline), *d.weight);
        left += smallMetrics.horizontalAdvance(*d.weight) + 4;
        // The separator is drawn only between two parts; without a weight the training starts at
        // the left margin.
        if (d.training) {
            painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
            painter.drawText(QPointF(left, secondBaseline), QStringLiteral("\u00B7"));
            left += smallMetrics.horizontalAdvance(QStringLiteral("\u00B7")) + 4;
        }
    }
    if (d.training) {
        // The weight is drawn in full and the training is shortened to what remains before the
        // right margin. In a row 260 wide with left at 80, that is 166.
        painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
        painter.drawText(
            QPointF(left, secondBaseline),
            smallMetrics.elidedText(*d.training, Qt::ElideRight, int(width() - 14 - left)));
    }
}

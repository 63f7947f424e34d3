/*
 * Checks the calorie gauge at three levels: the geometry of the arc's path, the display values
 * derive() makes from the fields, and the live widget's fill as it moves. The first two compare
 * plain results, while the last has to wait for the sweep to reach its end.
 */
#include "ui/BodyGauge.h"

#include "support/Await.h"
#include "support/QtPrinters.h"
#include "ui/BodyGaugeArc.h"
#include "ui/TemplateImage.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fields not set here keep their defaults.
BodyGauge::Fields gauge(int value, int target, bool femaleFigure = false) {
    BodyGauge::Fields fields;
    fields.value = value;
    fields.target = target;
    fields.femaleFigure = femaleFigure;
    return fields;
}

// Points on the arc come from floating-point curve arithmetic, so each axis may be off by up to a
// millionth. A NaN coordinate is never near.
bool near(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

} // namespace

TEST(BodyGaugeTest, ArcRunsClockwiseFromLowerLeftOverTheTop) {
    const QRectF frame(0, 0, 128, 128);
    const double r = 128 * 375.0 / 1024.0;
    ASSERT_DOUBLE_EQ(r, 46.875);
    // The ends lie on the diagonals, d = 46.875 / 1.414, about 33.15, from the centre on each
    // axis. y grows downwards, so the lower left is near (30.85, 97.15).
    const double d = r / std::sqrt(2.0);
    const QPointF lowerLeft(64 - d, 64 + d);
    const QPointF lowerRight(64 + d, 64 + d);

    const QPainterPath full = BodyGaugeArc{1}.path(frame);
    EXPECT_TRUE(near(full.pointAtPercent(0), lowerLeft));
    // Half of 270 degrees is 135, which leads from the lower left to straight above the centre.
    EXPECT_TRUE(near(full.pointAtPercent(0.5), QPointF(64, 64 - r))); // the top
    EXPECT_TRUE(near(full.pointAtPercent(1), lowerRight));
    // Past the target the arc stays the full 270 degrees.
    EXPECT_TRUE(near(BodyGaugeArc{3.5}.path(frame).pointAtPercent(1), lowerRight));

    const QPainterPath third = BodyGaugeArc{1.0 / 3}.path(frame); // 90 degrees: to the upper left
    EXPECT_TRUE(near(third.pointAtPercent(1), QPointF(64 - d, 64 - d)));

    // NaN has its own entry because every ordering comparison with it is false, so a plain "not
    // above zero" test would let it through.
    for (double empty : {0.0, -0.5, std::nan("")})
        EXPECT_TRUE(BodyGaugeArc{empty}.path(frame).isEmpty()) << empty;
    // The smaller side sets the radius.
    EXPECT_DOUBLE_EQ(BodyGaugeArc{1}.path(QRectF(0, 0, 300, 128)).boundingRect().width(),
                     full.boundingRect().width());
}

TEST(BodyGaugeTest, DerivedDisplay) {
    struct Case {
        const char* name;
        BodyGauge::Fields fields;
        double progress;
        QString torso;
        QString label;
    };
    // Progress stays within 0 and 1 while the label keeps the true numbers: 2500 of 2100 fills the
    // gauge but still reads 2500. A target of zero or less gives 0 instead of a division.
    const Case cases[] = {
        {"halfway", gauge(1050, 2100), 0.5, "BodyGaugeTorso", "1050 of 2100 kcal"},
        {"over target", gauge(2500, 2100), 1.0, "BodyGaugeTorso", "2500 of 2100 kcal"},
        {"no target", gauge(900, 0), 0.0, "BodyGaugeTorso", "900 of 0 kcal"},
        {"negative target", gauge(900, -5), 0.0, "BodyGaugeTorso", "900 of -5 kcal"},
        {"negative value", gauge(-50, 2000), 0.0, "BodyGaugeTorso", "-50 of 2000 kcal"},
        {"male", gauge(0, 2000, false), 0.0, "BodyGaugeTorso", "0 of 2000 kcal"},
        {"female", gauge(0, 2000, true), 0.0, "BodyGaugeTorsoFemale", "0 of 2000 kcal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BodyGauge::Display d = BodyGauge::derive(c.fields);
        EXPECT_DOUBLE_EQ(d.progress, c.progress);
        EXPECT_EQ(d.torsoImage, c.torso);
        // The two image names differ only in this word, so BodyGaugeTorsoFemale pairs with
        // BodyGaugeGroovesFemale. replace() edits in place, hence the copy.
        EXPECT_EQ(d.groovesImage, QString(c.torso).replace("Torso", "Grooves"));
        EXPECT_EQ(d.accessibleLabel, c.label);
        EXPECT_DOUBLE_EQ(d.lineWidth, 8.5); // 68/1024 of 128 points
        EXPECT_TRUE(TemplateImage::exists(TemplateImage::artworkPath(d.torsoImage)));
        EXPECT_TRUE(TemplateImage::exists(TemplateImage::artworkPath(d.groovesImage)));
    }
}

TEST(BodyGaugeTest, ChangesSweepTheFillOnScreen) {
    BodyGauge widget(gauge(0, 2000));
    EXPECT_EQ(widget.size(), QSize(128, 128));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("0 of 2000 kcal"));
    EXPECT_EQ(accessible->childCount(), 0);

    widget.show();
    widget.setFields(gauge(1500, 2000));
    // No events have run since setFields(), so a fill already at 1500 / 2000 = 0.75 would mean
    // that it jumped instead of sweeping.
    EXPECT_LT(widget.drawnProgress(), 0.75);
    ASSERT_TRUE(waitUntil([&widget] { return std::abs(widget.drawnProgress() - 0.75) < 1e-9; }));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("1500 of 2000 kcal"));

    // Off screen there is nothing to watch: the new value applies at once.
    widget.hide();
    widget.setFields(gauge(500, 2000));
    // Read without any wait: 500 / 2000 must already be there.
    EXPECT_DOUBLE_EQ(widget.drawnProgress(), 0.25);
}

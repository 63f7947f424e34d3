/*
 * Builds scenes of the shared widgets from fixed sample data and has them rendered. Each test
 * gives renderBoth a picture name, a size and a callable that returns a newly made widget tree.
 * Most scenes are put together from the small helpers below, which caption the examples and set
 * them in columns and rows. The tests compare no pixels themselves, so a change in looks shows
 * only in the written pictures. Captions repeat the state in words and have to be changed by hand
 * together with the values next to them.
 */
#include "support/Snapshot.h"

#include "support/Await.h"
#include "ui/BodyGauge.h"
#include "ui/BoltAvatar.h"
#include "ui/CloseCircleButton.h"
#include "ui/FunnelColumnModifier.h"
#include "ui/GlassControlModifier.h"
#include "ui/MacroLeftBar.h"
#include "ui/MacroPills.h"
#include "ui/MacroRemainingLine.h"
#include "ui/MealMacroTotals.h"
#include "ui/MealSection.h"
#include "ui/MealTotalsSplit.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/ModalScaffold.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/QuickLogChip.h"
#include "ui/TransientBanner.h"
#include "ui/VisibilityChip.h"
#include "ui/VisibilitySegmentedControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

// Every shared component in its main states, light and dark. With
// KOLVANE_SNAPSHOT_DIR set the pictures land there for review; either way the
// real widgets are laid out and painted.

namespace {

// A caption naming the state shown next to it; part of the picture, not of
// the component.
PulseLabel* caption(const QString& text) {
    // Made without a parent; adding it to a host's layout gives it one, and the host then deletes
    // it.
    auto* label = new PulseLabel(text);
    label->setFont(PulseFont::monoRegular12());
    label->setColor(PulseColor::PulseInkQuiet);
    return label;
}

// One palette colour, outlined so that colours close to the background show.
class Swatch : public QWidget {
public:
    explicit Swatch(PulseColor color)
        : m_color(color) {
        // The fixed size keeps the grid from stretching the swatch along with its cell.
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Both colours are resolved while painting and not stored, so one swatch shows whichever
        // scheme is in force when it is drawn.
        painter.setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
        painter.setBrush(ThemedColor(m_color).resolve());
        // A pen one pixel wide is centred on its path. Moving the path in by half a pixel, from 0
        // to 22 down to 0.5 to 21.5, puts the outline on whole pixels and keeps it inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }

private:
    PulseColor m_color;
};

// A column of captioned examples.
QWidget* column(const QList<std::pair<QString, QWidget*>>& rows, int spacing = 14) {
    // Both helpers return a host without a parent. The host becomes the parent of the widgets
    // added to its layout, so the caller has only the host to place.
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (const auto& [text, widget] : rows) {
        layout->addWidget(caption(text));
        layout->addWidget(widget);
    }
    // Takes up the spare height, so the examples stay together at the top instead of spreading
    // out.
    layout->addStretch(1);
    return host;
}

// The widgets keep their own height and are centred on a common line. The stretch at the end takes
// the rest of the width, so they stay at the left and are not widened.
QWidget* row(const QList<QWidget*>& widgets, int spacing = 12) {
    auto* host = new QWidget;
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return host;
}

} // namespace

TEST(SnapshotTest, PaletteAndTextStyles) {
    renderBoth(QStringLiteral("palette"), {560, 420}, [] {
        auto* host = new QWidget;
        auto* grid = new QGridLayout(host);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        int index = 0;
        for (PulseColor color : PulsePalette::all()) {
            auto* swatch = new Swatch(color);
            auto* name = new PulseLabel(PulsePalette::name(color));
            name->setFont(PulseFont::monoRegular12());
            name->setColor(PulseColor::PulseInkSoft);
            // Thirteen colours fill one pair of grid columns, swatch and name. Index 14, for
            // example, goes to row 1 with its swatch in column 2 and its name in column 3. The
            // text samples stand in column 4, so 26 colours are the most that fit before the two
            // collide.
            const int r = index % 13;
            const int c = (index / 13) * 2;
            grid->addWidget(swatch, r, c);
            grid->addWidget(name, r, c + 1);
            ++index;
        }
        auto* eyebrow = new PulseLabel(QStringLiteral("One last step"));
        PulseEyebrow{PulseColor::PulseBlue}.apply(eyebrow);
        grid->addWidget(eyebrow, 0, 4);
        auto* title = new PulseLabel(QStringLiteral("Plan your day"));
        title->setFont(PulseFont::heavy30());
        // The large title spans rows 1 and 2, so the swatch rows beside it need not grow as much;
        // the next sample therefore starts at row 3.
        grid->addWidget(title, 1, 4, 2, 1);
        auto* digits = new PulseLabel(QStringLiteral("1450 kcal"));
        digits->setFont(PulseFont::digitsHeavy22());
        grid->addWidget(digits, 3, 4);
        auto* mono = new PulseLabel(QStringLiteral("P 120  F 62  C 210"));
        mono->setFont(PulseFont::monoBold12());
        grid->addWidget(mono, 4, 4);
        auto* body = new PulseLabel(QStringLiteral("Regular 14 body text"));
        body->setFont(PulseFont::regular14());
        body->setColor(PulseColor::PulseInkSoft);
        grid->addWidget(body, 5, 4);
        // The samples' column takes all the spare width, which keeps the swatches and their names
        // close together.
        grid->setColumnStretch(4, 1);
        return host;
    });
}

TEST(SnapshotTest, GlassControlsAndAvatar) {
    renderBoth(QStringLiteral("glass-controls"), {420, 270}, [] {
        auto* glassPill = new PulseLabel(QStringLiteral("Today"));
        glassPill->setFont(PulseFont::heavy14());
        // Leaves room between the text and the edge of the capsule, 14 at the sides and 8 above
        // and below.
        glassPill->setContentsMargins(14, 8, 14, 8);
        // The numbers in the captions are the first fields of the widgets beside them: 64/34 with
        // a glow is the avatar built from {64, 34, true}.
        return column({
            {QStringLiteral("close: glass 32 / glass 44 / system"),
             row({new CloseCircleButton({32, true}), new CloseCircleButton({44, true}),
                  new CloseCircleButton({32, false})})},
            {QStringLiteral("glass capsule on a label"),
             row({GlassControlModifier{GlassShape::capsule(), 1}.apply(glassPill)})},
            {QStringLiteral("avatar: 32/16, 40/22, 64/34 glow"),
             row({new BoltAvatar({32, 16, false}), new BoltAvatar({40, 22, false}),
                  new BoltAvatar({64, 34, true})},
                 20)},
        });
    });
}

TEST(SnapshotTest, ModalScaffold) {
    // Returns a builder and not a widget, so the variants below differ only in the arguments given
    // here.
    auto make = [](TitleDisplayMode mode, ModalBarSlot leading, ModalBarSlot trailing,
                   bool enabled) {
        // Captures by copy, because the builder runs after make has returned and its parameters
        // are gone. Each call makes its own body, footer and button, so no widget is shared
        // between two renderings.
        return [=]() -> QWidget* {
            auto* body = column({{QStringLiteral("the sheet's content"),
                                  row({new QuickLogChip({QStringLiteral("Breakfast"), true, {}}),
                                       new QuickLogChip({QStringLiteral("Lunch"), false, {}})})}});
            // These margins belong to the widget and come on top of those of its layout, which
            // column() has set to zero.
            body->setContentsMargins(20, 8, 20, 8);
            auto* footer = new QWidget;
            auto* footerLayout = new QVBoxLayout(footer);
            footerLayout->setContentsMargins(20, 8, 20, 20);
            auto* primary = new ModalPrimaryButton(QStringLiteral("Save"));
            // Changes only the look; the button itself stays enabled as a widget.
            primary->setButtonStyle({enabled});
            footerLayout->addWidget(primary);
            // The fixed vertical policy holds the footer at its hinted height, so extra height
            // goes to the content above it.
            footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            ModalScaffold::Config config;
            config.title = mode == TitleDisplayMode::inlineTitle ? QStringLiteral("Edit amount")
                                                                 : QStringLiteral("Catch up");
            config.titleDisplayMode = mode;
            config.leading = leading;
            config.trailing = trailing;
            config.detents = {PresentationDetent::medium, PresentationDetent::large};
            return new ModalScaffold(config, body, footer);
        };
    };
    // Between them the two pictures cover both title modes, both button looks and a button on
    // either side of the bar. The callbacks are empty, as nothing is clicked.
    renderBoth(
        QStringLiteral("modal-inline-close"), {380, 320},
        make(TitleDisplayMode::inlineTitle, ModalBarSlot::none(), ModalBarSlot::close({}), true));
    renderBoth(QStringLiteral("modal-large-back-disabled"), {380, 320},
               make(TitleDisplayMode::large, ModalBarSlot::back({}), ModalBarSlot::none(), false));
}

TEST(SnapshotTest, MacroBars) {
    auto bars = [] {
        // The fields are filled by position, and value, projected and target are all plain
        // integers: two of them swapped would still compile and only the picture would tell.
        auto bar = [](const QString& label, int value, int projected, int target, PulseColor c) {
            return new MacroLeftBar({label, value, projected, target, c});
        };
        auto* host = new QWidget;
        auto* grid = new QGridLayout(host);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(18);
        grid->setVerticalSpacing(10);
        // The cases step across the range: below target with a projection, exactly on it, 5 over,
        // 12 over where the glow sets in, a target of 0, and a value of 0 with a projection.
        const QList<std::pair<QString, MacroLeftBar*>> cases = {
            {QStringLiteral("120 of 150, projected 140"),
             bar(QStringLiteral("Protein"), 120, 140, 150, PulseColor::PulseProtein)},
            {QStringLiteral("at target"),
             bar(QStringLiteral("Fat"), 50, 50, 50, PulseColor::PulseFat)},
            {QStringLiteral("5 over"),
             bar(QStringLiteral("Carbs"), 205, 205, 200, PulseColor::PulseCarb)},
            {QStringLiteral("12 over (glow)"),
             bar(QStringLiteral("Fat"), 62, 62, 50, PulseColor::PulseFat)},
            {QStringLiteral("no target"),
             bar(QStringLiteral("Carbs"), 10, 10, 0, PulseColor::PulseCarb)},
            {QStringLiteral("nothing yet"),
             bar(QStringLiteral("Protein"), 0, 90, 150, PulseColor::PulseProtein)},
        };
        // Three cases share a line, and each line takes two grid rows, the caption above its bar.
        // Case 4 has its caption in row 2, column 1 and its bar in row 3. Six cases use rows 0 to
        // 3; a seventh would run into the rows used below.
        for (int i = 0; i < cases.size(); ++i) {
            grid->addWidget(caption(cases[i].first), (i / 3) * 2, i % 3);
            grid->addWidget(cases[i].second, (i / 3) * 2 + 1, i % 3);
        }
        // Row 4 stays empty and takes the spare height, which pushes the remaining lines in row 5
        // to the bottom.
        grid->setRowStretch(4, 1);
        auto* layout = new QVBoxLayout;
        layout->addSpacing(16);
        layout->addWidget(caption(QStringLiteral("remaining: P 3 left, F 5 over, C 6 left")));
        // As the caption above shows, carbs come before fat here: 3 protein left, 6 carbs left,
        // and -5 for fat, where a negative number means over the target.
        layout->addWidget(new MacroRemainingLine({3, 6, -5}));
        layout->addWidget(caption(QStringLiteral("remaining: all on target")));
        layout->addWidget(new MacroRemainingLine({0, 0, 0}));
        grid->addLayout(layout, 5, 0, 1, 3);
        return host;
    };
    // For the picture, let the over-target glow reach its peak, as it does on screen.
    renderBoth(QStringLiteral("macro-bars"), {460, 230}, bars, [](QWidget* host) {
        // Without pictures to write there is nothing to wait for, so an ordinary run is not slowed
        // down.
        if (!Snapshot::enabled())
            return;
        // The bars were added through the grid, which made them children of the host, so they can
        // be found from there.
        for (MacroLeftBar* bar : host->findChildren<MacroLeftBar*>()) {
            // Only a pulsing bar is waited for; the others would use up the whole time limit. The
            // threshold lies just under 1 because the strength is looked at now and then, and the
            // exact peak could fall between two looks.
            if (bar->display().glowPulses)
                waitUntil([bar] { return bar->glowStrength() > 0.97; }, 3000);
        }
    });
}

TEST(SnapshotTest, MacroPillsAndTotals) {
    renderBoth(QStringLiteral("macro-pills"), {360, 230}, [] {
        // The first and third pills share their numbers, so only the tight flag sets them apart.
        // The second has an energy of five digits to try the width. Five captioned rows need the
        // spacing of 6: at the default of 14 the nine gaps alone would take 126 of the 230 pixels
        // of height.
        return column(
            {
                {QStringLiteral("pills"), new MacroPills({32, 12, 80, 560, false})},
                {QStringLiteral("pills, wide energy"), new MacroPills({8, 1, 120, 12345, false})},
                {QStringLiteral("pills tight"), new MacroPills({32, 12, 80, 560, true})},
                {QStringLiteral("meal totals"), new MealMacroTotals({32, 12, 80, 560})},
                {QStringLiteral("meal totals, zero"), new MealMacroTotals({0, 0, 0, 0})},
            },
            6);
    });
}

TEST(SnapshotTest, BodyGauge) {
    renderBoth(QStringLiteral("body-gauge"), {470, 170}, [] {
        // Sets the fields by name, so those not mentioned keep their defaults.
        auto gauge = [](int value, int target, bool femaleFigure) {
            BodyGauge::Fields fields;
            fields.value = value;
            fields.target = target;
            fields.femaleFigure = femaleFigure;
            return new BodyGauge(fields);
        };
        // One gauge below its target, one 200 above it with the other figure, and one with a
        // target of 0, for which no share of the target can be worked out.
        return row({gauge(1450, 2100, false), gauge(2300, 2100, true), gauge(400, 0, false)}, 24);
    });
}

TEST(SnapshotTest, MealSectionsAndSplit) {
    renderBoth(QStringLiteral("meal-sections"), {380, 260}, [] {
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        // Builds the plain list of foods that a section shows under its title.
        auto rows = [](const QStringList& foods) {
            auto* list = new QWidget;
            auto* listLayout = new QVBoxLayout(list);
            listLayout->setContentsMargins(0, 0, 0, 0);
            listLayout->setSpacing(2);
            for (const QString& food : foods) {
                auto* label = new PulseLabel(food);
                label->setFont(PulseFont::regular14());
                label->setColor(PulseColor::PulseInkSoft);
                listLayout->addWidget(label);
            }
            return list;
        };
        layout->addWidget(new MealSection(
            {MealSection::mealKindTitle(QStringLiteral("breakfast")), {32, 12, 80, 560}},
            rows({QStringLiteral("Oats, 80 g"), QStringLiteral("Greek yogurt, 150 g")})));
        // A null pointer stands for a meal without rows; its totals are zero too, so this is the
        // look of an empty section.
        layout->addWidget(new MealSection(
            {MealSection::mealKindTitle(QStringLiteral("late snack")), {0, 0, 0, 0}}, nullptr));
        layout->addSpacing(12);
        // Each figure of the first total is smaller than its partner in the second, so the two
        // halves are easy to tell apart in the picture.
        layout->addWidget(new MealTotalsSplit({{{64, 30, 150, 1150}}, {{140, 60, 230, 2100}}}));
        layout->addStretch(1);
        return host;
    });
}

TEST(SnapshotTest, VisibilityControls) {
    renderBoth(QStringLiteral("visibility"), {360, 250}, [] {
        // Read against the captions, the three flags are public, enabled and compact, in that
        // order.
        auto* regular = new VisibilitySegmentedControl({true, true, false, {}});
        // The chips take only the public and enabled flags, so the disabled one, {false, false},
        // is private as well. The last field is an empty callback throughout.
        return column({
            {QStringLiteral("segmented, public"), regular},
            {QStringLiteral("compact private / disabled"),
             row({new VisibilitySegmentedControl({false, true, true, {}}),
                  new VisibilitySegmentedControl({true, false, true, {}})})},
            {QStringLiteral("chips: public / private / disabled"),
             row({new VisibilityChip({true, true, {}}), new VisibilityChip({false, true, {}}),
                  new VisibilityChip({false, false, {}})})},
        });
    });
}

TEST(SnapshotTest, BannersAndChips) {
    renderBoth(QStringLiteral("banners"), {380, 300}, [] {
        // Goes into the column directly and so gets its full width, where the long message has to
        // break. The short banner is wrapped in a row, whose stretch leaves it at its own width.
        auto* wrapped = new TransientBanner(
            {QStringLiteral("Couldn't transcribe - tap to retry. The recording was too short "
                            "to understand."),
             QStringLiteral("exclamationmark.triangle.fill"), PulseColor::PulseBad});
        // Only the first chip has its flag set, so the picture shows both chip states side by
        // side, closer together than the default spacing of a row.
        return column({
            {QStringLiteral("banner"),
             row({new TransientBanner({QStringLiteral("Reply ready on yesterday"),
                                       QStringLiteral("bubble.left.fill"),
                                       PulseColor::PulseBlue})})},
            {QStringLiteral("banner, two lines"), wrapped},
            {QStringLiteral("quick-log chips"),
             row({new QuickLogChip({QStringLiteral("Morning"), true, {}}),
                  new QuickLogChip({QStringLiteral("Gym"), false, {}}),
                  new QuickLogChip({QStringLiteral("Run"), false, {}})},
                 8)},
        });
    });
}

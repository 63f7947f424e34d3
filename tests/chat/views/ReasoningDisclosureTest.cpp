/*
 * Checks how a collapsible reasoning panel picks its open state, labels and height limit from its
 * text, a streaming flag and an optional manual choice. The first test calls the static derive
 * function with no widget, the second drives real widgets through a click, a field update and a
 * toggle, and the last renders the panel in light and dark schemes.
 */
#include "chat/views/ReasoningDisclosure.h"

#include "support/Snapshot.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ReasoningDisclosureTest, ExpandedFollowsStreamingUntilTheUserChooses) {
    struct Case {
        bool streaming;
        std::optional<bool> manual;
        bool expanded;
        const char* title;
        const char* chevron;
    };
    // With no manual choice, expanded equals streaming; otherwise the choice wins, so {false,
    // true} is open although streaming has ended. The chevron follows the resulting state, the
    // title only streaming.
    const Case cases[] = {
        {true, std::nullopt, true, "Thinking\u2026", "chevron.up"},
        {false, std::nullopt, false, "Thought for a moment", "chevron.down"},
        {false, true, true, "Thought for a moment", "chevron.up"},
        {true, false, false, "Thinking\u2026", "chevron.down"},
    };
    for (const Case& c : cases) {
        const auto d = ReasoningDisclosure::derive({QStringLiteral("x"), c.streaming}, c.manual);
        EXPECT_EQ(d.expanded, c.expanded) << c.title;
        // The ellipsis is outside Latin-1, so the title needs UTF-8 decoding; the chevron names
        // are plain ASCII.
        EXPECT_EQ(d.title, QString::fromUtf8(c.title));
        EXPECT_EQ(d.chevron, QLatin1String(c.chevron));
        // The label follows streaming alone.
        EXPECT_EQ(d.accessibleName, c.streaming ? QStringLiteral("Thinking. Click to collapse.")
                                                : QStringLiteral("Thought for a moment. Click to "
                                                                 "expand."));
        // The cap is present even in the last row, which is streaming but collapsed.
        EXPECT_EQ(d.maxTextHeight.has_value(), c.streaming);
    }
    // Empty text becomes a single space while streaming.
    EXPECT_EQ(ReasoningDisclosure::derive({QString(), true}, std::nullopt).shownText,
              QStringLiteral(" "));
}

TEST(ReasoningDisclosureTest, ATapDuringStreamingKeepsItClosedAfterwards) {
    ReasoningDisclosure view({QStringLiteral("Looking at oats"), true});
    view.resize(320, 200);
    // A child widget reports isVisible() as false until its parent is shown, so this must precede
    // the checks.
    view.show();
    EXPECT_TRUE(view.area()->isVisible());
    QTest::mouseClick(view.header(), Qt::LeftButton);
    EXPECT_FALSE(view.area()->isVisible());
    EXPECT_EQ(view.header()->accessibleName(), QStringLiteral("Thinking. Click to collapse."));
    view.setFields({QStringLiteral("Looking at oats, then rice"), false});
    EXPECT_FALSE(view.area()->isVisible());
    // A finished part with no choice is closed too, so this is what proves the tap was remembered.
    EXPECT_EQ(view.manualExpanded(), std::optional<bool>(false));

    // A finished part opens only on a tap, without the height cap.
    ReasoningDisclosure done(
        {QStringLiteral("line\nline\nline\nline\nline\nline\nline\nline\nline"), false});
    // The window is taller than 140, leaving the nine lines room to pass that height.
    done.resize(320, 400);
    done.show();
    EXPECT_FALSE(done.area()->isVisible());
    done.toggle();
    EXPECT_TRUE(done.area()->isVisible());
    EXPECT_GT(done.area()->height(), 140);
}

TEST(ReasoningDisclosureTest, Snapshot) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ReasoningDisclosure view(
            {QStringLiteral("The user wants oats. Search the catalogue first, then check the "
                            "remaining protein for today."),
             true});
        Snapshot::render(&view, {340, 160}, scheme, QStringLiteral("ReasoningDisclosure"));
    }
}

} // namespace

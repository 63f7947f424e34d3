/*
 * Checks how FlowLayout breaks items into rows, using sizeForWidth() for the space needed and
 * placements() for the rectangles. The expected numbers follow from the boxes' size hints and the
 * gap of 8 given to the layout, and no window has to be shown.
 */
#include "ui/FlowLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A widget with a fixed size hint, standing for a chip.
class Box : public QWidget {
public:
    explicit Box(QSize size)
        : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// `host` must be declared before `layout`, which is built on its address. The host then owns the
// layout and the boxes added to it.
struct Flow {
    QWidget host;
    FlowLayout* layout = new FlowLayout(8, &host);

    explicit Flow(std::initializer_list<QSize> sizes) {
        for (const QSize& size : sizes)
            layout->addWidget(new Box(size));
    }
};

} // namespace

TEST(FlowLayoutTest, EmptyNeedsNothingButTheOfferedWidth) {
    Flow flow({});
    // A width of -1 means no limit, so the result is the natural size; a real width is returned as
    // offered.
    EXPECT_EQ(flow.layout->sizeForWidth(-1), QSize(0, 0));
    EXPECT_EQ(flow.layout->sizeForWidth(120), QSize(120, 0));
}

TEST(FlowLayoutTest, WrapsOnlyWhenStrictlyPastTheEdge) {
    struct Case {
        int width;
        QSize expected;
        QList<QPoint> corners;
    };
    // Two 40-wide items with 8 between end exactly at 88.
    const QList<Case> cases = {
        {88, {88, 20}, {{0, 0}, {48, 0}}},
        {87, {87, 48}, {{0, 0}, {0, 28}}},
        {-1, {88, 20}, {{0, 0}, {48, 0}}},
    };
    // At 87 the second item would end at 88, one past the edge, so it drops to y = 20 + 8 = 28 and
    // the height becomes 48.
    for (const Case& c : cases) {
        Flow flow({{40, 20}, {40, 20}});
        EXPECT_EQ(flow.layout->sizeForWidth(c.width), c.expected) << c.width;
        if (c.width < 0)
            continue;
        const QList<QRect> rects = flow.layout->placements(QRect(0, 0, c.width, 100));
        ASSERT_EQ(rects.size(), c.corners.size());
        for (qsizetype i = 0; i < rects.size(); ++i)
            EXPECT_EQ(rects.at(i).topLeft(), c.corners.at(i)) << c.width << " item " << i;
    }
}

TEST(FlowLayoutTest, RowsTakeTheirTallestItemAndAWideItemSitsAlone) {
    Flow flow({{30, 20}, {30, 10}, {200, 30}, {10, 5}});
    // Rows: [30x20, 30x10] height 20; [200x30] alone and overflowing; [10x5].
    EXPECT_EQ(flow.layout->sizeForWidth(100), QSize(100, 20 + 8 + 30 + 8 + 5));
    // The rectangle's corner shifts every item: the third starts at 10 + 20 + 8 = 38 and the
    // fourth at 38 + 30 + 8 = 76.
    const QList<QRect> rects = flow.layout->placements(QRect(10, 10, 100, 200));
    EXPECT_EQ(rects.at(2), QRect(10, 38, 200, 30)); // full size, never shrunk
    EXPECT_EQ(rects.at(3).topLeft(), QPoint(10, 76));
}

TEST(FlowLayoutTest, HiddenWidgetsTakeNoPlaceAndTheHostGetsItsHeightForWidth) {
    Flow flow({{40, 20}, {40, 20}, {40, 20}});
    // Hiding the middle item must remove its gap too: 40 + 8 + 40 = 88.
    flow.layout->itemAt(1)->widget()->hide();
    EXPECT_EQ(flow.layout->sizeForWidth(-1), QSize(88, 20));
    EXPECT_TRUE(flow.layout->hasHeightForWidth());
    // Only one 40-wide item fits in 60, so the two visible ones stack to 20 + 8 + 20.
    EXPECT_EQ(flow.layout->heightForWidth(60), 48);
}

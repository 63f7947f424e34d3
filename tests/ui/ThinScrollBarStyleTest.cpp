#include "ui/ThinScrollBarStyle.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

namespace {

class Bar : public QScrollBar {
public:
    using QScrollBar::initStyleOption;
    using QScrollBar::QScrollBar;
};

} // namespace

// Thin bars without arrow buttons: the handle spans the whole track and the
// clicks beside it page.
TEST(ThinScrollBarStyleTest, ThinWithoutArrowsAndTheHandleOverTheWholeTrack) {
    ThinScrollBarStyle style;
    Bar bar(Qt::Vertical);
    bar.setStyle(&style);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.resize(bar.sizeHint().width(), 400);
    EXPECT_EQ(bar.sizeHint().width(), ThinScrollBarStyle::extent);

    QStyleOptionSlider option;
    bar.initStyleOption(&option);
    using S = QStyle;
    EXPECT_TRUE(style.subControlRect(S::CC_ScrollBar, &option, S::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(style.subControlRect(S::CC_ScrollBar, &option, S::SC_ScrollBarSubLine).isEmpty());
    const QRect handle = style.subControlRect(S::CC_ScrollBar, &option, S::SC_ScrollBarSlider);
    EXPECT_EQ(handle.top(), 0);
    EXPECT_EQ(handle.height(), 100); // a quarter of the track for a quarter of the content
    EXPECT_EQ(style.hitTestComplexControl(S::CC_ScrollBar, &option, QPoint(4, 2)),
              S::SC_ScrollBarSlider);
    EXPECT_EQ(style.hitTestComplexControl(S::CC_ScrollBar, &option, QPoint(4, 398)),
              S::SC_ScrollBarAddPage);

    bar.setValue(300);
    bar.initStyleOption(&option);
    EXPECT_EQ(style.subControlRect(S::CC_ScrollBar, &option, S::SC_ScrollBarSlider).bottom(), 399);
    EXPECT_FALSE(bar.grab().isNull());
}

// A menu bar takes its overflow chevron from the style: drawn, in both
// directions, without reading an image file, so that the window's first
// frame loads no image-format plug-in.
TEST(ThinScrollBarStyleTest, AMenuBarsChevronIsDrawnWithoutImagePlugins) {
    QApplication::setStyle(new ThinScrollBarStyle());
    QMenuBar bar;
    bar.addMenu(QStringLiteral("&Kolvane"));

    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QImage chevron = QApplication::style()->standardIcon(which).pixmap(16, 16).toImage();
        ASSERT_FALSE(chevron.isNull());
        int inked = 0;
        for (int y = 0; y < chevron.height(); ++y)
            for (int x = 0; x < chevron.width(); ++x)
                inked += qAlpha(chevron.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(inked, 10);
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("/imageformats/"));
}

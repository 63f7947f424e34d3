#include "ui/FocusRingOverlay.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The keyboard's focus ring: drawn around a control reached with Tab, not
// around one reached with a click, and gone with the focus.
TEST(FocusRingOverlayTest, TheKeyboardShowsWhereItIsAndAClickDoesNot) {
    FocusRingOverlay rings;
    qApp->installEventFilter(&rings);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QPushButton(QStringLiteral("First"));
    auto* second = new QPushButton(QStringLiteral("Second"));
    layout->addWidget(first);
    layout->addWidget(second);
    window.resize(200, 120);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    first->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(!rings.ring() || rings.ring()->isHidden());
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(rings.target(), second);
    ASSERT_NE(rings.ring(), nullptr);
    EXPECT_TRUE(rings.ring()->isVisible());
    EXPECT_TRUE(rings.ring()->geometry().contains(second->geometry()));

    QTest::mouseClick(first, Qt::LeftButton);
    first->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(rings.ring()->isVisible());
    qApp->removeEventFilter(&rings);
}

#include "ui/FocusRingOverlay.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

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

// The window moves the focus on with a Tab reason when the control that had
// it goes away (hidden, or disabled): the user typed no key, so no ring.
TEST(FocusRingOverlayTest, FocusMovedOffAControlThatWentAwayShowsNoRing) {
    FocusRingOverlay rings;
    qApp->installEventFilter(&rings);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QList<QPushButton*> buttons;
    for (int i = 0; i < 4; ++i) {
        buttons << new QPushButton(QStringLiteral("Button %1").arg(i));
        layout->addWidget(buttons.last());
    }
    window.resize(200, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QList<std::pair<const char*, std::function<void(QWidget*)>>> ways = {
        {"hidden", [](QWidget* button) { button->hide(); }},
        {"disabled", [](QWidget* button) { button->setEnabled(false); }},
    };
    int at = 0;
    for (const auto& [way, goAway] : ways) {
        SCOPED_TRACE(way);
        QTest::mouseClick(buttons.at(at), Qt::LeftButton);
        ASSERT_TRUE(buttons.at(at)->hasFocus());
        goAway(buttons.at(at));
        ASSERT_FALSE(buttons.at(at)->hasFocus());
        EXPECT_TRUE(!rings.ring() || rings.ring()->isHidden())
            << "ring around " << qPrintable(rings.target() ? rings.target()->objectName() : "");
        // A key the user types still shows where the focus is.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(rings.ring(), nullptr);
        EXPECT_TRUE(rings.isDrawnAround(QApplication::focusWidget()));
        at += 2;
    }
    qApp->removeEventFilter(&rings);
}

// A layer over the control (an open drawer, a veil) hides its ring where it
// covers it; a layer that lets clicks through does not.
TEST(FocusRingOverlayTest, TheRingIsNotDrawnOverALayerAboveTheControl) {
    FocusRingOverlay rings;
    qApp->installEventFilter(&rings);
    QWidget window;
    window.resize(400, 300);
    auto* content = new QWidget(&window);
    content->setGeometry(window.rect());
    auto* first = new QPushButton(QStringLiteral("First"), content);
    first->setGeometry(220, 20, 120, 30);
    auto* second = new QPushButton(QStringLiteral("Second"), content);
    second->setGeometry(20, 100, 120, 30);
    auto* drawer = new QWidget(&window);
    drawer->setGeometry(0, 0, 200, 300);
    drawer->hide();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    first->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    ASSERT_TRUE(rings.isDrawnAround(second));

    drawer->show();
    drawer->raise();
    QTest::qWait(150);
    EXPECT_FALSE(rings.isDrawnAround(second)) << "the ring shows over the drawer";

    // Half covered: the ring shows only beside the drawer.
    drawer->setGeometry(0, 0, 80, 300);
    QTest::qWait(150);
    ASSERT_TRUE(rings.isDrawnAround(second));
    const QRect ring = rings.ring()->geometry();
    EXPECT_FALSE(rings.ring()->mask().isEmpty());
    EXPECT_FALSE(rings.ring()->mask().contains(QPoint(80 - ring.left() - 10, ring.height() / 2)));
    EXPECT_TRUE(rings.ring()->mask().contains(QPoint(100 - ring.left(), 1)));

    // A veil that lets every click through covers nothing.
    drawer->setGeometry(0, 0, 200, 300);
    drawer->setAttribute(Qt::WA_TransparentForMouseEvents);
    QTest::qWait(150);
    EXPECT_TRUE(rings.isDrawnAround(second));
    qApp->removeEventFilter(&rings);
}

/*
 * Exercises a modal frame that holds a title bar with a leading and a trailing slot, some content
 * and an optional footer, along with a full-width primary button. Each scaffold test fills a
 * Config, builds a ModalScaffold around fresh widgets and reads back the slot items, the
 * navigation stack or the presentation worked out from the config. Where a reaction is tested, the
 * widget is shown first and then clicked. The sheet heights depend on the size of the presenting
 * widget, so that size is fixed in the test.
 */
#include "ui/ModalScaffold.h"

#include "support/QtPrinters.h"
#include "ui/CloseCircleButton.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/PulseLabel.h"

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fields not set here keep the defaults of Config; among them is a navigation stack of its own,
// which a test has to switch off explicitly.
ModalScaffold::Config config(ModalBarSlot leading, ModalBarSlot trailing) {
    ModalScaffold::Config c;
    c.title = QStringLiteral("Catch up");
    c.titleDisplayMode = TitleDisplayMode::inlineTitle;
    c.leading = std::move(leading);
    c.trailing = std::move(trailing);
    return c;
}

} // namespace

TEST(ModalScaffoldTest, EmptySlotsLeaveOnlyTheTitle) {
    ModalScaffold scaffold(config(ModalBarSlot::none(), ModalBarSlot::none()), new QWidget);
    EXPECT_EQ(scaffold.leadingItem(), nullptr);
    EXPECT_EQ(scaffold.trailingItem(), nullptr);
    // findChildren searches the whole tree, so a stray button nested deeper in the bar would fail
    // here too.
    EXPECT_TRUE(scaffold.findChildren<QAbstractButton*>().isEmpty());
    EXPECT_EQ(scaffold.titleLabel()->text(), QStringLiteral("Catch up"));
    // The bar is found by its object name, which must stay in step with the scaffold: findChild
    // gives null for a name it does not know.
    EXPECT_FALSE(scaffold.findChild<QWidget*>(QStringLiteral("modalBar"))->autoFillBackground());
}

TEST(ModalScaffoldTest, BackIsABareChevronAnnouncedAsBack) {
    // Declared before the scaffold, so the counter outlives the callback that refers to it.
    int backs = 0;
    ModalScaffold scaffold(config(ModalBarSlot::back([&backs] { ++backs; }), ModalBarSlot::none()),
                           new QWidget);
    auto* back = qobject_cast<QAbstractButton*>(scaffold.leadingItem());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->text().isEmpty());
    // The chevron has no text, so its name is read the way a screen reader gets it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(back);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Back"));

    // Showing lays the scaffold out, so the button has its real geometry when the click lands on
    // its centre.
    scaffold.show();
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

TEST(ModalScaffoldTest, CloseIsTheSystemCloseButtonAndCustomIsTheCallersView) {
    int closes = 0;
    auto* custom = new QLabel(QStringLiteral("Done"));
    ModalScaffold scaffold(
        config(ModalBarSlot::custom(custom), ModalBarSlot::close([&closes] { ++closes; })),
        new QWidget);
    auto* close = qobject_cast<CloseCircleButton*>(scaffold.trailingItem());
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->fields().glass);
    EXPECT_EQ(close->fields().diameter, 32);
    // The very same widget must come back, now living inside the scaffold, and not a wrapper
    // around it.
    EXPECT_EQ(scaffold.leadingItem(), custom);
    EXPECT_TRUE(scaffold.isAncestorOf(custom));

    scaffold.show();
    close->click();
    EXPECT_EQ(closes, 1);
}

TEST(ModalScaffoldTest, OwnNavigationStackDecidesThePresentation) {
    ModalScaffold::Config wrapped = config(ModalBarSlot::none(), ModalBarSlot::close({}));
    wrapped.detents = {PresentationDetent::medium};
    wrapped.dragIndicator = Visibility::hidden;
    auto* content = new QWidget;
    auto* footer = new QWidget;
    ModalScaffold scaffold(wrapped, content, footer);
    ASSERT_NE(scaffold.navigationStack(), nullptr);
    EXPECT_TRUE(scaffold.navigationStack()->widget(0)->isAncestorOf(content));
    EXPECT_TRUE(scaffold.isAncestorOf(footer));

    // The presentation is worked out from the config alone, so the config can be changed and asked
    // again below without building another scaffold.
    const auto shown = ModalScaffold::presentation(wrapped);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->background, PulseColor::PulseSheet);
    EXPECT_EQ(shown->detents, QList<PresentationDetent>{PresentationDetent::medium});
    EXPECT_FALSE(shown->showsDragIndicator);

    // The indicator shows when asked, or by itself with more than one height.
    wrapped.dragIndicator = Visibility::automatic;
    EXPECT_FALSE(ModalScaffold::presentation(wrapped)->showsDragIndicator);
    wrapped.detents = {PresentationDetent::medium, PresentationDetent::large};
    EXPECT_TRUE(ModalScaffold::presentation(wrapped)->showsDragIndicator);
    // An explicit hidden wins over the two heights that made the automatic indicator show just
    // above.
    wrapped.dragIndicator = Visibility::hidden;
    EXPECT_FALSE(ModalScaffold::presentation(wrapped)->showsDragIndicator);
}

TEST(ModalScaffoldTest, WithoutItsOwnStackThePresenterKeepsItsSettings) {
    ModalScaffold::Config page = config(ModalBarSlot::back({}), ModalBarSlot::none());
    page.wrapsNavigationStack = false;
    page.detents = {PresentationDetent::medium};
    EXPECT_FALSE(ModalScaffold::presentation(page).has_value());

    // The height of 800 is what the sheet numbers below rest on: the medium height comes out at
    // 400.
    QWidget presenter;
    presenter.resize(900, 800);
    presenter.show();
    auto* scaffold = new ModalScaffold(page, new QWidget);
    EXPECT_EQ(scaffold->navigationStack(), nullptr);
    QDialog* dialog = scaffold->presentAsSheet(&presenter);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The page asks for medium, but without its own stack that wish must not reach the dialog.
    EXPECT_NE(dialog->height(), ModalScaffold::detentHeight(PresentationDetent::medium, 800));
    dialog->close();

    // With its own stack, the sheet rests at its smallest height.
    ModalScaffold::Config wrapped = page;
    wrapped.wrapsNavigationStack = true;
    // The larger height stands first, so taking the first entry instead of the smallest would
    // fail.
    wrapped.detents = {PresentationDetent::large, PresentationDetent::medium};
    QDialog* sheet = (new ModalScaffold(wrapped, new QWidget))->presentAsSheet(&presenter);
    EXPECT_EQ(sheet->height(), 400);
    sheet->close();
}

TEST(ModalScaffoldTest, PrimaryButtonLook) {
    struct Case {
        bool enabled;
        bool pressed;
        ThemedColor fill;
        qreal opacity;
    };
    // Two independent effects: a disabled style fades only the fill to 0.4, a press fades the
    // whole button to 0.85, and the last case has both.
    const Case cases[] = {
        {true, false, PulseColor::PulseBlue, 1.0},
        {true, true, PulseColor::PulseBlue, 0.85},
        {false, false, ThemedColor(PulseColor::PulseBlue, 0.4), 1.0},
        {false, true, ThemedColor(PulseColor::PulseBlue, 0.4), 0.85},
    };
    for (const Case& c : cases) {
        const auto look = ModalPrimaryButtonStyle{c.enabled}.look(c.pressed);
        EXPECT_EQ(look.fill, c.fill) << c.enabled << c.pressed;
        EXPECT_EQ(look.opacity, c.opacity) << c.enabled << c.pressed;
        EXPECT_EQ(look.labelColor, ThemedColor::white()); // full strength even when disabled
        EXPECT_EQ(look.font, PulseFont::heavy15());
    }
}

TEST(ModalScaffoldTest, PrimaryButtonFillsTheWidthAndReactsOnTheWholeBar) {
    int taps = 0;
    QWidget host;
    auto* button = new ModalPrimaryButton(QStringLiteral("Save"), &host);
    QObject::connect(button, &QAbstractButton::clicked, [&taps] { ++taps; });
    // Width 300 and the hinted height, checked as 52 below, put the point (20, 26) at mid-height
    // near the left edge.
    button->setGeometry(0, 0, 300, button->sizeHint().height());
    host.show();
    EXPECT_EQ(button->height(), 52);
    EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 26)); // far from the label
    EXPECT_EQ(taps, 1);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1)); // outside the rounded corner
    EXPECT_EQ(taps, 1);
    // The style never blocks taps; the screen disables the button itself.
    button->setButtonStyle({false});
    // The look is now the disabled one, yet the tap counts and the total goes from 1 to 2.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(150, 26));
    EXPECT_EQ(taps, 2);
}

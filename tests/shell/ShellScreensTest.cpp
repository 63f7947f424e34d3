#include "shell/ShellScreens.h"

#include "app/AppServices.h"
#include "app/ChatShellModel.h"
#include "app/ShellStores.h"
#include "chat/ChatStreamingStore.h"
#include "day/CoachMarkStore.h"
#include "day/DayStateStore.h"
#include "support/AppDataSandbox.h"
#include "support/FakeBackend.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

// A factory over `Context`, as an area's setup writes one.
template <typename Context>
using FactoryOver = QWidget* (*)(const Context&, QWidget*);

// Whether an area registering through a view of `Widest` may register a
// factory that takes `Taken`.
template <typename Widest, typename Taken>
constexpr bool accepts =
    std::is_constructible_v<typename ShellScreensFor<Widest>::Factory, FactoryOver<Taken>>;

// Each area's view takes factories over its widest context or a narrower
// one, and refuses one that asks for more.
static_assert(accepts<ShellContext, ShellContext>);
static_assert(!accepts<ShellContext, ShellDayContext>);
static_assert(!accepts<ShellContext, ShellHostContext>);
static_assert(accepts<ShellDayContext, ShellContext>);
static_assert(accepts<ShellDayContext, ShellDayContext>);
static_assert(!accepts<ShellDayContext, ShellAccountContext>);
static_assert(accepts<ShellAccountContext, ShellDayContext>);
static_assert(!accepts<ShellAccountContext, ShellHostContext>);
static_assert(accepts<ShellHostContext, ShellContext>);
static_assert(accepts<ShellHostContext, ShellHostContext>);

class WeekStandIn : public QLabel {
    Q_OBJECT
};

// What an area registers through its view is built with the context the
// shell builds for the day it shows, and a sheet left unfilled is none.
TEST(ShellScreensTest, AViewRegistersIntoTheRegistryTheShellBuildsFrom) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    AppServices services{backend.baseUrl()};
    ShellStores stores = services.makeShellStores();
    ChatShellModel model{services.auth(), services.appStore(), *stores.chat, *stores.dayState};
    model.setMentorSheet(stores.mentorSheet.get());

    ShellScreens screens;
    ShellScreensFor<ShellDayContext> area(screens);
    area.set<WeekStandIn>([](const ShellDayContext& context, QWidget* parent) -> QWidget* {
        auto* label = new QLabel(context.date, parent);
        label->setProperty("linked", context.mentorSheet != nullptr);
        return label;
    });
    area.set(ShellSheet::targets, {});

    const ShellHostContext context = model.context(QStringLiteral("2025-03-05"), nullptr);
    std::unique_ptr<QWidget> built(screens.make<WeekStandIn>(context, nullptr));
    auto* label = qobject_cast<QLabel*>(built.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("2025-03-05"));
    EXPECT_TRUE(label->property("linked").toBool());
    EXPECT_TRUE(area.registry().has<WeekStandIn>());
    EXPECT_EQ(screens.make(ShellSheet::targets, context, nullptr), nullptr);
}

} // namespace

#include "ShellScreensTest.moc"

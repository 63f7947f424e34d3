// A long streamed answer in the running app, against the stand-in backend,
// while the window is narrowed and widened: the answer's text is drawn whole
// at every width, none of it clipped at the height of an earlier width.

#include "AppGuiFixture.h"

#include <QAccessible>
#include <QElapsedTimer>

namespace {

using ChatResizeGuiEndToEndTest = AppGuiFixture;

void settleFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(ChatResizeGuiEndToEndTest, ALongAnswerStaysWholeWhenTheWindowChangesWidth) {
    services = std::make_unique<AppServices>(backend.origin());
    showWindow({1400, 900});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("resize@example.com")));

    ChatView* chat = nullptr;
    expectSoon(
        [&] {
            chat = visibleChild<ChatView>(window);
            if (!chat)
                return false;
            const ChatStreamingStore& store = chat->model().chat();
            return !store.isHydrating() && store.hydratedDates().contains(store.currentDate());
        },
        "the chat with today's messages");
    ASSERT_TRUE(chat);
    QTest::keyClicks(chat->field(), QStringLiteral("slow"));
    QTest::keyClick(chat->field(), Qt::Key_Return);
    const QString ending = QStringLiteral("That is the end of the slow answer.");
    waitForAnswer(chat->model().chat(), ending);

    for (const QSize size : {QSize(800, 600), QSize(1100, 700), QSize(1400, 900)}) {
        window->resize(size);
        settleFor(300);
        QWidget* text = nullptr;
        for (QWidget* widget : chat->findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->sizePolicy().hasHeightForWidth() &&
                QAccessible::queryAccessibleInterface(widget)
                    ->text(QAccessible::Name)
                    .endsWith(ending))
                text = widget;
        }
        ASSERT_TRUE(text) << "the answer's text at " << size.width();
        EXPECT_EQ(text->height(), text->heightForWidth(text->width()))
            << "the answer's text at a window " << size.width() << " wide";
    }
}

} // namespace

/*
 * Feeds a stack whole lists of keyed notices and watches which keys remain and when movement ends.
 * The helper builds a notice from its key alone, with a widget factory that can count its calls,
 * so a reused widget can be told from a rebuilt one. The first test runs with motion and waits for
 * it to settle between steps; the second switches motion off and expects each result at once.
 */
#include "chat/views/ChatNoticeStack.h"

#include "support/Await.h"
#include "ui/Appearance.h"

#include <QLabel>
#include <QTest>

namespace {

// The counter is kept as a pointer inside the factory, so it must outlive the last call of that
// factory. With null nothing is counted.
ChatNoticeStack::Notice notice(const QString& key, int* made = nullptr) {
    return {key, [key, made](QWidget* parent) {
                if (made)
                    ++*made;
                auto* label = new QLabel(key, parent);
                label->setFixedSize(160, 30);
                return label;
            }};
}

TEST(ChatNoticeStackTest, NoticesAreKeptByKeyAndMoveInAndOut) {
    QWidget screen;
    screen.resize(400, 300);
    auto* stack = new ChatNoticeStack(&screen);
    stack->resize(200, 200);
    screen.show();
    int made = 0;
    stack->setNotices({notice(u"voice"_qs, &made)});
    EXPECT_TRUE(stack->isAnimating());
    ASSERT_TRUE(waitUntil([&] { return !stack->isAnimating(); }));
    // A refresh with the same notice neither rebuilds nor replays it.
    stack->setNotices({notice(u"voice"_qs, &made)});
    EXPECT_FALSE(stack->isAnimating());
    EXPECT_EQ(made, 1);

    // A new one takes its place in the given order; the old one stays while it leaves.
    stack->setNotices({notice(u"retry"_qs), notice(u"barcode"_qs)});
    // keys() still lists the leaving notice, after the wanted ones, so the wait below needs both a
    // count of two and the end of motion.
    EXPECT_EQ(stack->keys(), (QStringList{u"retry"_qs, u"barcode"_qs, u"voice"_qs}));
    ASSERT_TRUE(waitUntil([&] { return stack->keys().size() == 2 && !stack->isAnimating(); }));
    EXPECT_EQ(stack->keys(), (QStringList{u"retry"_qs, u"barcode"_qs}));

    // Shown again while it leaves, a notice turns round and stays.
    stack->setNotices({notice(u"retry"_qs)});
    // The pause lets the exit of barcode get under way, so that the next call meets it halfway.
    QTest::qWait(40);
    stack->setNotices({notice(u"retry"_qs), notice(u"barcode"_qs)});
    ASSERT_TRUE(waitUntil([&] { return !stack->isAnimating(); }));
    EXPECT_EQ(stack->keys(), (QStringList{u"retry"_qs, u"barcode"_qs}));

    stack->setNotices({});
    ASSERT_TRUE(waitUntil([&] { return stack->keys().isEmpty(); }));
    EXPECT_TRUE(stack->isHidden());
}

TEST(ChatNoticeStackTest, WithoutMotionNoticesComeAndGoAtOnce) {
    Appearance::current().setReduceMotion(true);
    ChatNoticeStack stack;
    stack.show();
    stack.setNotices({notice(u"a"_qs), notice(u"b"_qs)});
    EXPECT_FALSE(stack.isAnimating());
    stack.setNotices({notice(u"b"_qs)});
    EXPECT_EQ(stack.keys(), QStringList{u"b"_qs});
    // The setting lives in the shared Appearance; left on, it would take the motion away from
    // tests that run later in the process.
    Appearance::current().setReduceMotion(false);
}

} // namespace

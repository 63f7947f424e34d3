// The composer's queue of waiting messages and its reply pill, on the real
// chat store: what a row shows, when it offers to send, and what the reply
// pill and stub show and do.

#include "chat/ChatQueueModel.h"
#include "chat/ChatStreamingStoreFixture.h"
#include "chat/views/MessageQueueStack.h"
#include "chat/views/ReplyPill.h"
#include "chat/views/ReplyStub.h"
#include "platform/Haptics.h"
#include "support/Snapshot.h"
#include "ui/ClampedText.h"

#include <QAbstractButton>
#include <QFile>
#include <QTest>

namespace {

// Builds count small green images, each one pixel wider than the last (20, 21, 22 and so on), so
// no two in a list have the same size. A count of zero gives an empty list.
QList<QImage> photos(int count) {
    QList<QImage> out;
    for (int i = 0; i < count; ++i) {
        QImage image(20 + i, 20, QImage::Format_RGB32);
        image.fill(Qt::green);
        out.append(image);
    }
    return out;
}

// Collects the accessible names of all buttons below the row, at any depth, since findChildren
// searches recursively. The tests compare the whole list, so an extra button, a missing one or a
// changed order fails them.
QStringList buttonNames(QWidget* row) {
    QStringList names;
    for (auto* button : row->findChildren<QAbstractButton*>())
        names.append(button->accessibleName());
    return names;
}

class ComposerQueueTest : public ChatStreamingStoreTest {};

// Follows one queue of three messages through its states: waiting while a turn runs, paused after
// a stop, then emptied row by row. Each stage starts from what the one before left in the store,
// so the order of the steps matters.
TEST_F(ComposerQueueTest, RowsShowImagesTextAndTheSendButtonOnlyWhenStopped) {
    QWidget host;
    ChatQueueModel queue(store.get());
    auto* stackWidget = new MessageQueueStack(queue, &host);
    MessageQueueStack& stack = *stackWidget;
    stack.resize(380, 400);
    host.resize(380, 400);
    host.show();
    // The host is already shown, and showing a parent also shows children that were not hidden
    // explicitly. A true result here therefore means the stack hid itself.
    EXPECT_TRUE(stack.isHidden()); // nothing queued: nothing, and no room taken

    const QString longText = QStringLiteral("A bowl of oats with milk and a banana, ").repeated(6);
    // The turn has to be in flight before the sends, as that is what makes the three messages wait
    // in pendingQueue().
    store->setInFlight(true);
    store->send(QStringLiteral("six photos"), photos(6));
    store->send(QString(), photos(4));
    store->send(longText, {});
    // These sizes are asserted rather than expected because the code below indexes rows and queue
    // entries up to 2.
    ASSERT_EQ(store->pendingQueue().size(), 3);
    ASSERT_EQ(stack.rows().size(), 3);
    EXPECT_TRUE(stack.isVisible());

    // Four thumbnails at most, the rest counted; no text, no text line.
    QWidget* first = stack.rows()[0];
    EXPECT_EQ(first->findChildren<QWidget*>(QStringLiteral("queueThumbnail")).size(), 4);
    auto* chip = first->findChild<QWidget*>(QStringLiteral("queueImageCount"));
    ASSERT_NE(chip, nullptr);
    // Six photos less the four shown leave two, hence "+2".
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("+2"));
    QWidget* second = stack.rows()[1];
    EXPECT_EQ(second->findChildren<QWidget*>(QStringLiteral("queueThumbnail")).size(), 4);
    // Four photos exactly fill the thumbnail limit, so nothing is left to count and there must be
    // no chip, not one reading "+0".
    EXPECT_EQ(second->findChild<QWidget*>(QStringLiteral("queueImageCount")), nullptr);
    EXPECT_EQ(second->findChild<QWidget*>(QStringLiteral("queueText")), nullptr);
    EXPECT_EQ(stack.rows()[2]->findChildren<QWidget*>(QStringLiteral("queueThumbnail")).size(), 0);

    // While the turn runs a row only offers its removal.
    for (QWidget* row : stack.rows())
        EXPECT_EQ(buttonNames(row), QStringList{QStringLiteral("Remove from queue")});

    // Two lines, all of it after a click, two again after another.
    auto* text = stack.rows()[2]->findChild<QWidget*>(QStringLiteral("queueText"));
    ASSERT_NE(text, nullptr);
    // The accessible name carries the full message even while the drawn text is cut to two lines.
    EXPECT_EQ(text->accessibleName(), store->pendingQueue()[2].text);
    const int lineHeight = QFontMetrics(text->font()).height();
    // The height is measured at a fixed width of 280, with 4 pixels of slack over two line
    // heights. The text is 39 characters repeated six times, 234 in all, which needs more than
    // three lines at that width once it is opened.
    EXPECT_LE(text->heightForWidth(280), 2 * lineHeight + 4);
    QTest::mouseClick(text, Qt::LeftButton);
    // The text widget is looked up again after each click, so the check doesn't depend on the old
    // widget or row surviving the click.
    text = stack.rows()[2]->findChild<QWidget*>(QStringLiteral("queueText"));
    EXPECT_GT(text->heightForWidth(280), 3 * lineHeight);
    QTest::mouseClick(text, Qt::LeftButton);
    text = stack.rows()[2]->findChild<QWidget*>(QStringLiteral("queueText"));
    EXPECT_LE(text->heightForWidth(280), 2 * lineHeight + 4);

    // Stopped with messages queued: every row can send itself and those before it.
    store->stop();
    ASSERT_TRUE(store->queuePausedAfterStop());
    ASSERT_FALSE(store->inFlight());
    // The first row has nothing ahead of it, so its label has no count. The row at index 2 has two
    // ahead, which gives "and 2 before it".
    EXPECT_EQ(buttonNames(stack.rows()[0]),
              (QStringList{"Send this message", "Remove from queue"}));
    EXPECT_EQ(buttonNames(stack.rows()[2]),
              (QStringList{"Send this message and 2 before it", "Remove from queue"}));

    // A thumbnail whose file went is a plain square; the row is drawn as usual.
    ASSERT_TRUE(QFile::remove(store->pendingQueue()[1].localImages[0].fileURL.toLocalFile()));
    // Only the file on disk changed, not the queue, so the stack is refreshed by hand to make it
    // meet the missing image.
    stack.refresh();
    EXPECT_EQ(stack.rows()[1]->findChildren<QWidget*>(QStringLiteral("queueThumbnail")).size(), 4);
    // Grabbing the row runs its painting, so the missing file is exercised in drawing as well as
    // in building the row.
    EXPECT_FALSE(stack.rows()[1]->grab().isNull());

    // Removing every row ends the pause and leaves nothing.
    Haptics::clearRecorded();
    // Row 0 is read afresh on each pass because the rows change after each removal. The loop ends
    // only if each click really shortens the queue; the assertion inside stops it when a row has
    // no remove button.
    while (!stack.rows().isEmpty()) {
        QAbstractButton* remove = nullptr;
        for (auto* button : stack.rows()[0]->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QStringLiteral("Remove from queue"))
                remove = button;
        ASSERT_NE(remove, nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        // Lets posted events run before the rows are read again.
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    EXPECT_FALSE(store->queuePausedAfterStop());
    EXPECT_TRUE(stack.isHidden());
    // Three rows removed, one haptic each.
    EXPECT_EQ(Haptics::recorded().size(), 3);
}

TEST(ReplyPillTest, LabelOnlyWhenSetTwoLinesAndAFullSizeCloseTarget) {
    int taps = 0;
    int clears = 0;
    ReplyPill pill;
    QObject::connect(&pill, &ReplyPill::tapped, [&] { ++taps; });
    QObject::connect(&pill, &ReplyPill::cleared, [&] { ++clears; });
    // The last field is the label, left unset here and filled in further down.
    ReplyToData reply{QStringLiteral("m1"), std::nullopt, QStringLiteral("assistant"),
                      QStringLiteral("Two eggs"), std::nullopt};
    pill.setReply(reply);
    // The pill needs its real size before the clicks and the line clamping below, which use its
    // height and the width of its text column.
    pill.resize(360, pill.heightForWidth(360));
    pill.show();
    // No invented caption: without a label only the quote is there.
    EXPECT_EQ(pill.textColumn()->accessibleName(), QStringLiteral("Two eggs"));
    EXPECT_EQ(pill.textColumn()->accessibleDescription(),
              QStringLiteral("Scrolls to the original message"));
    EXPECT_EQ(pill.closeButton()->accessibleName(), QStringLiteral("Clear reply"));
    EXPECT_EQ(pill.closeButton()->size(), QSize(ReplyPill::closeSide, ReplyPill::closeSide));
    reply.label = QStringLiteral("Meal plan");
    pill.setReply(reply);
    // With a label, the name is the label, a full stop and a space, then the quote.
    EXPECT_EQ(pill.textColumn()->accessibleName(), QStringLiteral("Meal plan. Two eggs"));

    // The bar takes no click; the text does, once; the close button clears
    // with one light haptic and never jumps.
    QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(11, pill.height() / 2));
    EXPECT_EQ(taps, 0);
    QTest::mouseClick(pill.textColumn(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    Haptics::clearRecorded();
    QTest::mouseClick(pill.closeButton(), Qt::LeftButton);
    EXPECT_EQ(clears, 1);
    // Still 1 from the click on the text: closing must not count as a tap as well.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.light")});

    // A long quote is cut to two lines ending in an ellipsis.
    const QString quote = QStringLiteral("Oats with milk, a banana and some honey. ").repeated(8);
    // Clamps with the font and width of the pill's own text column, so the result matches the room
    // the pill really has. The quote is 328 characters, far more than two such lines hold.
    const QStringList lines =
        ClampedText::lines(quote, pill.textColumn()->font(), pill.textColumn()->width(), 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}

TEST(ReplyStubTest, AccessibilityFollowsWhetherTheOriginalIsLoaded) {
    ReplyStub::Fields fields;
    fields.reply = ReplyToData{QStringLiteral("m1"), std::nullopt, QStringLiteral("user"),
                               QStringLiteral("Two eggs"), std::nullopt};
    // With tappable left at its default, the stub says the original is not loaded.
    ReplyStub stub(fields);
    EXPECT_EQ(stub.accessibleName(), QStringLiteral("Reply to Two eggs"));
    EXPECT_EQ(stub.accessibleDescription(), QStringLiteral("Original message not loaded"));
    fields.reply.label = QStringLiteral("Meal plan");
    fields.tappable = true;
    // Goes through setFields on the existing stub, so the test also covers an update after
    // construction.
    stub.setFields(fields);
    EXPECT_EQ(stub.accessibleName(), QStringLiteral("Reply to Meal plan. Two eggs"));
    EXPECT_EQ(stub.accessibleDescription(), QStringLiteral("Scrolls to the original message"));
}

TEST_F(ComposerQueueTest, Snapshots) {
    store->setInFlight(true);
    store->send(QStringLiteral("And a coffee with milk"), photos(6));
    store->send(QStringLiteral("A bowl of oats with milk and a banana, then a long walk in the "
                               "park before lunch with a friend from work"),
                {});
    store->stop();
    // The store is filled and stopped once, while the model, stack and pill are made anew for each
    // scheme, so neither rendering inherits widgets from the other.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ChatQueueModel queue(store.get());
        MessageQueueStack stack(queue);
        const QImage queued = Snapshot::render(&stack, {420, stack.sizeHint().height()}, scheme,
                                               QStringLiteral("MessageQueueStack"));
        // Both queued messages, stopped: each row can send itself.
        EXPECT_EQ(stack.rows().size(), 2);
        // The second text is only the opening of the message sent above, so the check doesn't need
        // the whole message to be visible.
        expectShows(queued, &stack,
                    {QStringLiteral("And a coffee with milk"),
                     QStringLiteral("A bowl of oats with milk and a banana"),
                     QStringLiteral("Send this message"), QStringLiteral("Remove from queue")},
                    QStringLiteral("MessageQueueStack"));
        ReplyPill pill;
        pill.setReply(ReplyToData{QStringLiteral("m1"), std::nullopt, QStringLiteral("assistant"),
                                  QStringLiteral("Logged two eggs and a slice of toast: about "
                                                 "290 kcal and 16 g protein, with a coffee."),
                                  QStringLiteral("Log")});
        // The height is asked for at the same 392 width that is rendered, so the image fits the
        // wrapped quote.
        const QImage reply = Snapshot::render(&pill, {392, pill.heightForWidth(392)}, scheme,
                                              QStringLiteral("ReplyPill"));
        expectShows(
            reply, &pill,
            {QStringLiteral("Logged two eggs and a slice of toast"), QStringLiteral("Clear reply")},
            QStringLiteral("ReplyPill"));
    }
}

} // namespace

/*
 * Checks that the list model of one chat day reports the smallest change that fits: an inserted,
 * changed or removed row for a single message, and a reset only when the whole day is replaced.
 * Changes are made in the transcript, directly, through the delta buffer or by a full streamed
 * turn, and the model passes them on as Qt signals that spies count. A model tester watches
 * alongside and aborts the run if the model breaks the rules for Qt item models.
 */
#include "chat/ChatDayModel.h"

#include "chat/ChatDeltaBuffer.h"
#include "chat/ChatLocalCache.h"
#include "chat/ChatStreamingStoreFixture.h"
#include "chat/ChatTranscript.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The message's only text is its own id, so a test can tell from a row's text which message it
// shows.
UIMessage message(const QString& id, UIMessage::Role role = UIMessage::Role::user) {
    return UIMessage{id, role, {UIMessage::Part::text(id + QStringLiteral("-t"), id)}};
}

QList<UIMessage> messages(int count) {
    QList<UIMessage> list;
    for (int i = 0; i < count; ++i)
        list.append(message(QStringLiteral("m%1").arg(i)));
    return list;
}

// A model of one day with the model tester watching it and spies on each kind
// of change.
struct WatchedDay {
    WatchedDay(const ChatTranscript& transcript, const QString& day)
        : model(&transcript, day)
        , tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal) {}

    // The tester and the spies attach to the model, so it has to be declared first and destroyed
    // last.
    ChatDayModel model;
    QAbstractItemModelTester tester;
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy reset{&model, &QAbstractItemModel::modelReset};

    // Reads the first two arguments of the nth dataChanged, the top and bottom index. They have to
    // be equal, so a signal that spans several rows fails here.
    int changedRow(int n) const {
        const QModelIndex top = changed.at(n).at(0).value<QModelIndex>();
        const QModelIndex bottom = changed.at(n).at(1).value<QModelIndex>();
        EXPECT_EQ(top, bottom) << "one row per change";
        return top.row();
    }
};

const QString kDay = QStringLiteral("2025-03-04");
const QString kOtherDay = QStringLiteral("2025-03-05");

} // namespace

TEST(ChatDayModelTest, EachChangeTouchesOnlyItsRows) {
    InMemoryChatLocalCache cache;
    ChatTranscript transcript(&cache);
    transcript.replaceDay(kDay, messages(3));
    WatchedDay watched(transcript, kDay);
    ASSERT_EQ(watched.model.rowCount(), 3);
    EXPECT_EQ(watched.model.data(watched.model.index(1), ChatDayModel::IdRole), "m1");

    transcript.append(kDay, message(QStringLiteral("A1"), UIMessage::Role::assistant));
    ASSERT_EQ(watched.inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row. Rows 0 to 2 were taken, so the answer lands
    // in row 3.
    EXPECT_EQ(watched.inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(watched.model.rowOf(QStringLiteral("A1")), 3);

    ASSERT_TRUE(transcript.update(kDay, QStringLiteral("m1"), [](UIMessage& m) {
        m.parts.append(UIMessage::Part::text(QStringLiteral("x"), QStringLiteral("more")));
    }));
    ASSERT_EQ(watched.changed.size(), 1);
    EXPECT_EQ(watched.changedRow(0), 1);
    // The row's text joins the message's text parts: "m1" and the appended "more".
    EXPECT_EQ(watched.model.data(watched.model.index(1)).toString(), "m1more");

    // Another day's changes leave this model alone.
    transcript.replaceDay(kOtherDay, messages(2));
    transcript.append(kOtherDay, message(QStringLiteral("B1")));
    EXPECT_EQ(watched.inserted.size(), 1);
    EXPECT_EQ(watched.reset.size(), 0);

    transcript.removeIf(kDay, [](const UIMessage& m) { return m.id == QStringLiteral("m0"); });
    ASSERT_EQ(watched.removed.size(), 1);
    // With m0 gone, the rows below move up by one, and A1 is found at 2 instead of 3.
    EXPECT_EQ(watched.model.rowOf(QStringLiteral("A1")), 2);

    // Only a whole-day replacement resets the list.
    EXPECT_EQ(watched.reset.size(), 0);
    transcript.replaceDay(kDay, messages(5));
    EXPECT_EQ(watched.reset.size(), 1);
    EXPECT_EQ(watched.model.rowCount(), 5);
}

TEST(ChatDayModelTest, ADeltaFlushChangesOneRow) {
    InMemoryChatLocalCache cache;
    ChatTranscript transcript(&cache);
    transcript.replaceDay(kDay, messages(50));
    // The answer starts with no parts and sits in row 50, below messages 0 to 49.
    transcript.append(kDay, UIMessage{QStringLiteral("A1"), UIMessage::Role::assistant, {}});
    QList<std::function<void()>> flushes;
    ChatDeltaBuffer buffer(&transcript);
    // Keeps each flush instead of running it, so the test decides when the buffered text reaches
    // the transcript and no timer is involved.
    buffer.setScheduler([&](std::function<void()> flush) { flushes.append(std::move(flush)); });
    WatchedDay watched(transcript, kDay);
    QSignalSpy whole(&transcript, &ChatTranscript::dayReplaced);

    for (int flush = 0; flush < 3; ++flush) {
        for (int i = 0; i < 20; ++i)
            buffer.add({kDay, QStringLiteral("A1"), QStringLiteral("t1"), false},
                       QStringLiteral("x"));
        ASSERT_EQ(flushes.size(), flush + 1) << "one flush scheduled per burst";
        watched.changed.clear();
        // Twenty added pieces reach the transcript in one update, so the model reports one changed
        // row and not twenty.
        flushes.last()();
        ASSERT_EQ(watched.changed.size(), 1);
        EXPECT_EQ(watched.changedRow(0), 50);
    }
    EXPECT_EQ(whole.size(), 0);
    EXPECT_EQ(watched.reset.size(), 0);
    EXPECT_EQ(watched.inserted.size(), 0);
    // Three flushes of 20 letters each have grown the same part, t1, to 60.
    EXPECT_EQ(transcript.day(kDay).last().parts.first().asText()->text, QString(60, 'x'));
}

TEST_F(ChatStreamingStoreTest, AStreamedTurnInsertsItsRowsAndChangesOnlyTheAnswer) {
    ChatDayModel model(&store->transcript(), today);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    answer(
        sse({start(), text(QStringLiteral("t1"), QStringLiteral("Hel")),
             text(QStringLiteral("t1"), QStringLiteral("lo")), frame(QStringLiteral("finish"))}));
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(turnEnded());
    ASSERT_EQ(model.rowCount(), 2);
    // One insertion for the question and one for the answer; the streamed text adds no rows.
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(reset.size(), 0);
    // Without a single change the loop below would check nothing and pass.
    ASSERT_FALSE(changed.isEmpty());
    for (const QList<QVariant>& change : changed)
        EXPECT_EQ(change.at(0).value<QModelIndex>().row(), 1);
    // The two deltas, "Hel" and "lo", share the id t1 and end up as one text.
    EXPECT_EQ(model.data(model.index(1)).toString(), "Hello");
}

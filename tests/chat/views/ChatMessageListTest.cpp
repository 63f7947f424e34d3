/*
 * Drives the chat's message list inside a real ChatView, over the real store and a fake backend,
 * and checks which rows are built, redrawn, moved and painted. A test prepares the backend's
 * replies or appends messages to the store, makes a view, lets the event loop run, then reads the
 * rows, the static render counters or the pixels. The day the backend serves is shared state: a
 * test replaces its JSON under the lock and then loads the day again. Render counters run over all
 * rows of the process, so tests compare differences taken around one change. Later tests use the
 * same world for images, links, the day card and height estimates.
 */
#include "chat/views/ChatMessageList.h"

#include "cache/DataURIImageCache.h"
#include "chat/ChatDayModel.h"
#include "chat/ChatScreenWorld.h"
#include "chat/MessageImages.h"
#include "chat/tools/views/AssistantPartRow.h"
#include "chat/tools/views/AssistantTextBubble.h"
#include "chat/tools/views/CommitMealPlanCard.h"
#include "chat/tools/views/MealPlanCard.h"
#include "chat/tools/views/TypingBubble.h"
#include "chat/views/ChatView.h"
#include "chat/views/ImageViewerSheet.h"
#include "chat/views/MarkdownText.h"
#include "chat/views/MessageBubble.h"
#include "chat/views/UserImageGallery.h"
#include "day/views/BlankDayChecklistCard.h"
#include "day/views/MarkEatenButton.h"
#include "day/views/MorningForkCard.h"
#include "day/views/SlotQueueView.h"
#include "day/views/UpNextTrainingCard.h"
#include "platform/URLOpener.h"
#include "support/Snapshot.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/TopFade.h"

#include <QAccessible>
#include <QBackingStore>
#include <QBuffer>
#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Under this flag the list hosts a day card above the messages; the default options give the
// embedded screen.
ChatScreenModel::Options standaloneOptions() {
    ChatScreenModel::Options options;
    options.isStandalone = true;
    return options;
}

// The frame carries a call's full input. It follows the toolStart of the same call id, and
// toolResult then completes that call, so the three must agree on the id.
QJsonObject toolAvailable(const QString& callId, const QString& name, const QJsonObject& input) {
    return frame(QStringLiteral("tool-input-available"),
                 {{"toolCallId", callId}, {"toolName", name}, {"input", input}});
}
QJsonObject toolResult(const QString& callId, const QJsonObject& output) {
    return frame(QStringLiteral("tool-output-available"),
                 {{"toolCallId", callId}, {"output", output}});
}

// The chat screen over the real store and the fake backend, with today's
// plan holding two unverified entries.
class ChatMessageListTest : public ChatScreenWorld {
protected:
    // The day-state handler reads dayJson anew at each request, so a test changes the day by
    // assigning the field and calling dayState.load again, with no need to register another
    // handler.
    ChatMessageListTest() {
        const QJsonObject food{
            {"name", "Oats"}, {"kcalPer100g", 380}, {"proteinG", 13}, {"carbsG", 60}, {"fatG", 7}};
        const QJsonArray entries{QJsonObject{{"id", "e1"}, {"verified", false}, {"food", food}},
                                 QJsonObject{{"id", "e2"}, {"verified", false}, {"food", food}}};
        const QJsonObject plan{{"entries", entries},
                               {"mealBreakdown", QJsonArray{}},
                               {"totals", QJsonObject{{"kcal", 100}}}};
        dayJson = QJsonDocument(QJsonObject{{"date", today}, {"plan", plan}})
                      .toJson(QJsonDocument::Compact);
        backend.on("GET", "/api/chat/day-state", [this](const FakeBackend::Request&) {
            std::lock_guard lock(mutex);
            return FakeBackend::Response::json(200, dayJson.toStdString());
        });
    }

    // The services hold plain pointers to the fixture's image folder and decoded cache, so the
    // view must go before the fixture does; a view local to the test body does. The fixed size is
    // set before the view is shown, because the row widths and the number of rows in sight depend
    // on it.
    std::unique_ptr<ChatView> makeView(ChatScreenModel::Options options = {}) {
        ChatScreenModel::Services services = screenServices();
        services.imageFolder = &images;
        services.decodedImages = &decoded;
        auto view = std::make_unique<ChatView>(
            std::make_unique<ChatScreenModel>(services, std::move(options)));
        view->resize(420, 720);
        return view;
    }

    // The card of `callId` once the list has built its row.
    template <class Card>
    Card* cardIn(ChatView& view, const QString& callId) {
        // Only built rows are searched, so a card far outside the viewport is not found. A card of
        // another type casts to null and the wait goes on. The outcome of the wait is not
        // reported: callers must check the pointer for null.
        Card* card = nullptr;
        waitUntil([&] {
            for (MessageBubble* bubble : view.list()->builtRows())
                if (AssistantPartRow* row = bubble->cardRow(callId))
                    card = qobject_cast<Card*>(row->card());
            return card != nullptr;
        });
        return card;
    }

    // Guards dayJson, which the tests write and the backend's handler reads.
    std::mutex mutex;
    QByteArray dayJson;
    // Takes the addresses of the base class's folder and client, which are built before this
    // member and destroyed after it.
    DataURIImageCache decoded{&images, &api};
};

// The count of 2 matches the two entries, e1 and e2, of the fixture's plan. The ids themselves are
// not in the output.
const QJsonObject commitOutput{{"planId", "P1"}, {"entryCount", 2}};

} // namespace

// Follows one tool call from its first frame to the button on its card: the reply is streamed in
// two batches, the card must outlive later draws, and the click must post the ids of the plan's
// entries and change the card in place.
TEST_F(ChatMessageListTest, AStreamedToolCallShowsItsCardWhoseButtonRunsTheStoresAction) {
    // The day is loaded first because the click below must send e1 and e2, and those ids stand
    // only in the day's plan, not in the tool's output.
    dayState.load(today);
    ASSERT_TRUE(waitUntil([&] { return !dayState.isRefreshing() && dayState.state(); }));
    backend.on("POST", "/api/tools/verify-meal-entries",
               FakeBackend::Response::json(200, R"({"verifiedCount":2})"));
    // A stream, unlike a fixed response, lets the test hold the reply open and look at the list
    // between two batches of frames.
    auto body = backend.onStream("POST", "/api/chat");
    auto view = makeView();
    view->show();
    store->send(QStringLiteral("commit plan"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    // Nothing of the reply yet: the typing row waits below the user's message.
    ASSERT_TRUE(waitUntil([&] { return view->list()->typingRow()->isVisible(); }));

    // The false marks a batch that more frames follow, so the turn stays open. The start of a tool
    // call is already enough to take the typing row away, before any text or output.
    body.write(sse({start(), toolStart("c1", "commitMealPlan"),
                    toolAvailable("c1", "commitMealPlan", {{"planDate", today}})},
                   false));
    ASSERT_TRUE(waitUntil([&] { return !view->list()->typingRow()->isVisible(); }));
    body.write(sse({toolResult("c1", commitOutput), text("t1", "Added **two** entries.")}));
    body.finish();
    ASSERT_TRUE(turnEnded());

    auto* card = cardIn<CommitMealPlanCard>(*view, QStringLiteral("c1"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    MessageBubble* bubble = view->list()->bubble(day(today).last().id);
    ASSERT_NE(bubble, nullptr);
    ASSERT_NE(bubble->finalTextRow(), nullptr);

    // Further draws of the list keep the same card.
    view->list()->refreshVisibleRows();
    store->setStagedReply(std::nullopt);
    QTest::qWait(20);
    // The pointers are compared, not the contents: a card built anew could show the same fields
    // and still be a different widget from the one the user is about to press.
    EXPECT_EQ(cardIn<CommitMealPlanCard>(*view, QStringLiteral("c1")), card);

    MarkEatenButton* button = card->button();
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // The wait asks for the done status and not just for a record, since a record's presence alone
    // does not say that the action has finished.
    ASSERT_TRUE(waitUntil([&] {
        return store->cards().records().contains(QStringLiteral("c1")) &&
               store->cards().records().value(QStringLiteral("c1")).status ==
                   CardActionRecord::Status::done;
    }));
    EXPECT_EQ(bodyOf("POST", "/api/tools/verify-meal-entries").value("ids").toArray(),
              (QJsonArray{"e1", "e2"}));
    // The record reached the card in place.
    ASSERT_TRUE(waitUntil([&] { return card->fields().isEaten; }));
    EXPECT_EQ(cardIn<CommitMealPlanCard>(*view, QStringLiteral("c1")), card);
}

// Three properties of a long chat: few rows have widgets, a streamed delta renders one row, and a
// jump to a distant message gives that message a widget at once.
TEST_F(ChatMessageListTest, OnlyRowsNearTheViewportHaveWidgetsAndADeltaDrawsOneRow) {
    for (int i = 0; i < 300; ++i)
        store->appendMessage(
            UIMessage{QStringLiteral("m%1").arg(i),
                      i % 2 ? UIMessage::Role::assistant : UIMessage::Role::user,
                      {UIMessage::Part::text(QStringLiteral("t%1").arg(i),
                                             QStringLiteral("Message %1 of the day").arg(i))}},
            today);
    auto view = makeView();
    view->show();
    ChatMessageList* list = view->list();
    ASSERT_TRUE(waitUntil([&] { return list->bubble(QStringLiteral("m299")) != nullptr; }));
    // The bound of 80 is loose on purpose of layout changes: what matters is that it is far below
    // 300. The list opens at its end, so m299 has a widget and m0 has none.
    EXPECT_LT(list->builtRows().size(), 80);
    EXPECT_EQ(list->bubble(QStringLiteral("m0")), nullptr);
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());

    // A streamed delta into the last message draws that row alone.
    startAnswerWithHeldFlushes();
    // Lets the new answer's row be drawn before counting starts, so its first render does not fall
    // into the first flush's difference.
    QTest::qWait(20);
    for (int flush = 0; flush < 3; ++flush) {
        appendToAnswer(QStringLiteral("egg "));
        // The counter covers all bubbles, so a difference of exactly 1 also shows that no other
        // row was rendered. It is read after the append, which leaves the flush and the wait after
        // it as what is measured.
        const quint64 before = MessageBubble::renderCount();
        runHeldFlush();
        QTest::qWait(10);
        EXPECT_EQ(MessageBubble::renderCount() - before, 1u) << flush;
    }
    ASSERT_NE(list->bubble(QStringLiteral("answer")), nullptr);

    // Jumping to a quoted message far above builds its row and centres it.
    ASSERT_TRUE(list->scrollToAnchor(QStringLiteral("m3")));
    ASSERT_NE(list->bubble(QStringLiteral("m3")), nullptr);
    EXPECT_EQ(list->bubble(QStringLiteral("answer")), nullptr);
    EXPECT_FALSE(list->scrollToAnchor(QStringLiteral("missing")));
}

// The loading row goes without the messages below it moving: they keep
// their place while it fades and after it has gone, and the room it leaves
// goes only once the list scrolls (where the list holds its place itself).
TEST_F(ChatMessageListTest, TheMessagesKeepTheirPlaceAsTheLoadingRowGoes) {
    // Three short messages do not fill the list, so it has no scroll range with which to make up
    // for the height of the loading row.
    for (int i = 0; i < 3; ++i)
        store->appendMessage(
            UIMessage{QStringLiteral("m%1").arg(i),
                      i % 2 ? UIMessage::Role::assistant : UIMessage::Role::user,
                      {UIMessage::Part::text(QStringLiteral("t%1").arg(i),
                                             QStringLiteral("Message %1 of the day").arg(i))}},
            today);
    auto view = makeView();
    view->show();
    ChatMessageList* list = view->list();
    ASSERT_TRUE(waitUntil([&] { return list->bubble(QStringLiteral("m2")) != nullptr; }));
    list->setLoading(true);
    ASSERT_TRUE(waitUntil([&] { return list->loadingRow()->isVisible(); }));
    // Lets the layout come to rest before the reference position is read. The assertion on the
    // next values makes sure the loading row really stands above m0, since otherwise its going
    // could not move anything.
    QTest::qWait(200);
    MessageBubble* first = list->bubble(QStringLiteral("m0"));
    ASSERT_NE(first, nullptr);
    const int top = first->y();
    ASSERT_GT(top, list->loadingRow()->y());
    list->setLoading(false);
    // The position is sampled every 10 ms for half a second, because a jump in the middle of the
    // fade could be undone by its end. The row must also remain the same widget, or the y read
    // from the old pointer would say nothing about what is shown.
    for (int elapsed = 0; elapsed < 500; elapsed += 10) {
        QTest::qWait(10);
        ASSERT_EQ(list->bubble(QStringLiteral("m0")), first);
        EXPECT_EQ(first->y(), top) << elapsed << " ms after the history came in";
    }
    EXPECT_FALSE(list->loadingRow()->isVisible());

    // Once the messages fill the list it follows the end as ever, and the
    // room above them has gone.
    for (int i = 3; i < 40; ++i)
        store->appendMessage(
            UIMessage{QStringLiteral("m%1").arg(i),
                      UIMessage::Role::user,
                      {UIMessage::Part::text(QStringLiteral("t%1").arg(i),
                                             QStringLiteral("Message %1 of the day").arg(i))}},
            today);
    ASSERT_TRUE(waitUntil([&] { return list->bubble(QStringLiteral("m39")) != nullptr; }));
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    EXPECT_LT(list->rowTop(QStringLiteral("m0")), top);
}

// Saving a plan at the end of a scrolled chat takes its Discard row away,
// and the day it reloads takes the quick-prompt chip under the last message
// away at the same moment: the messages above them keep their place on
// screen, and new messages after them are followed as ever.
TEST_F(ChatMessageListTest, APlanThatLosesItsDiscardRowMovesNoMessageAboveIt) {
    // A day with targets and nothing logged: the composer offers its chips.
    {
        // The braces end the lock before the day is loaded. The handler takes the same mutex to
        // answer, so a lock held through the wait below would keep the answer from coming.
        std::lock_guard lock(mutex);
        dayJson = QJsonDocument(QJsonObject{{"date", today},
                                            {"targets", QJsonObject{{"kcal", 2000},
                                                                    {"proteinG", 140},
                                                                    {"carbsG", 200},
                                                                    {"fatG", 70}}}})
                      .toJson(QJsonDocument::Compact);
    }
    dayState.load(today);
    ASSERT_TRUE(waitUntil([&] { return !dayState.isRefreshing() && dayState.state(); }));
    // Enough rows to make the list scroll, which the assertion on the scroll bar's maximum
    // confirms further down.
    for (int i = 0; i < 24; ++i)
        store->appendMessage(
            UIMessage{QStringLiteral("m%1").arg(i),
                      i % 2 ? UIMessage::Role::assistant : UIMessage::Role::user,
                      {UIMessage::Part::text(QStringLiteral("t%1").arg(i),
                                             QStringLiteral("Message %1 of the day").arg(i))}},
            today);
    const QJsonObject kcal{{"kcal", 300}, {"proteinG", 10}, {"carbsG", 54}, {"fatG", 5}};
    const QJsonObject plan{
        {"totals", kcal},
        {"targets", QJsonObject{{"kcal", 2000}, {"proteinG", 140}, {"carbsG", 200}, {"fatG", 70}}},
        {"meals", QJsonArray{QJsonObject{{"mealType", "breakfast"},
                                         {"foodId", "food-oats"},
                                         {"foodName", "Oats"},
                                         {"quantity", 80},
                                         {"unit", "g"},
                                         {"amountG", 80},
                                         {"macros", kcal}}}}};
    auto view = makeView();
    view->show();
    ChatMessageList* list = view->list();
    answer(sse({start(QStringLiteral("A-p1")), toolStart(QStringLiteral("p1"), "proposeMealPlan"),
                toolAvailable(QStringLiteral("p1"), "proposeMealPlan", {}),
                toolResult(QStringLiteral("p1"), plan)}));
    store->send(QStringLiteral("plan my day"), {});
    ASSERT_TRUE(turnEnded());
    auto* card = cardIn<MealPlanCard>(*view, QStringLiteral("p1"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([&] { return card->discardButton()->isVisible(); }));
    QTest::qWait(100);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), bar->maximum());
    // Places are taken in viewport coordinates, not from each row's y: the scroll value and the
    // rows' positions may both change as long as a message stays where it was on screen.
    const auto places = [&] {
        QMap<QString, int> tops;
        for (MessageBubble* bubble : list->builtRows())
            tops.insert(bubble->messageId(), bubble->mapTo(list->viewport(), QPoint()).y());
        return tops;
    };
    // The chips must be visible before the places are recorded, or their going would not be part
    // of what is tested.
    auto* chips = view->findChild<QWidget*>(QStringLiteral("ComposerExtras"));
    ASSERT_NE(chips, nullptr);
    ASSERT_TRUE(waitUntil([&] { return chips->isVisible(); }));
    QTest::qWait(100);
    const QMap<QString, int> before = places();

    {
        std::lock_guard lock(mutex);
        // This day has no targets, and with it the chips under the list go away.
        dayJson = QJsonDocument(QJsonObject{{"date", today}}).toJson(QJsonDocument::Compact);
    }
    dayState.load(today);
    // The record is set straight in the store, which takes the Discard row away without a click or
    // a reply from the backend.
    CardActionRecord saved;
    saved.type = QStringLiteral("commitPlan");
    saved.status = CardActionRecord::Status::done;
    saved.at = QDateTime::currentDateTimeUtc();
    store->cards().setCardAction(saved, QStringLiteral("p1"));
    ASSERT_TRUE(waitUntil([&] {
        // The card is looked up again at each try, so the check does not rest on a pointer to a
        // card that may have been replaced.
        card = cardIn<MealPlanCard>(*view, QStringLiteral("p1"));
        return card && !card->discardButton()->isVisible() && !chips->isVisible();
    }));
    QTest::qWait(300);
    // Comparing whole maps also fails if a row was built or dropped in between, not only if one
    // moved.
    EXPECT_EQ(places(), before);

    // The next message is followed to the end.
    store->appendMessage(
        UIMessage{QStringLiteral("after"),
                  UIMessage::Role::user,
                  {UIMessage::Part::text(QStringLiteral("ta"), QStringLiteral("Thanks"))}},
        today);
    ASSERT_TRUE(waitUntil([&] { return list->bubble(QStringLiteral("after")) != nullptr; }));
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), bar->maximum());
    MessageBubble* last = list->bubble(QStringLiteral("after"));
    // The scroll bar at its maximum does not by itself show that the last message is in sight, so
    // its lower edge is compared with the viewport's height too.
    EXPECT_LE(last->mapTo(list->viewport(), QPoint()).y() + last->height(),
              list->viewport()->height());
}

// A row keeps no copy of an answer's text while it streams: after each
// flush the store's text is its own, so that the next append grows it in
// place rather than copying it, and the row still draws all of it. A row
// drawn again from the same texts stays as it is; a text changed in place,
// at the same length, is drawn again.
TEST_F(ChatMessageListTest, AStreamedAnswersTextStaysTheStoresAlone) {
    auto view = makeView();
    view->show();
    ChatMessageList* list = view->list();
    startAnswerWithHeldFlushes();
    // Hands out a reference into the store, through the const accessors. The return type is
    // spelled out because a lambda would otherwise return a copy, and that copy would share the
    // text and make isDetached below false for a reason that has nothing to do with the row.
    const auto storedText = [&]() -> const QString& {
        const QList<UIMessage>& messages = *store->messagesByDate().constFind(today);
        return messages.constLast().parts.constLast().asText()->text;
    };
    // Reads the text back through the accessible name of each drawn run; a run is recognised by
    // its height depending on its width. The runs are joined with "|", so a text split over two
    // runs would not equal the expected one. Without a built row the result is empty.
    const auto drawnText = [&] {
        MessageBubble* bubble = list->bubble(QStringLiteral("answer"));
        const auto* text = bubble && bubble->finalTextRow()
                               ? bubble->finalTextRow()->findChild<AssistantTextBubble*>()
                               : nullptr;
        QStringList runs;
        if (text)
            for (QWidget* run : text->markdown()->findChildren<QWidget*>())
                if (run->sizePolicy().hasHeightForWidth())
                    runs.append(
                        QAccessible::queryAccessibleInterface(run)->text(QAccessible::Name));
        return runs.join(u'|');
    };
    QString expected;
    for (int flush = 0; flush < 6; ++flush) {
        for (int i = 0; i < 40; ++i) {
            // The numbering runs on across flushes, so each sentence differs: sentence 5 of flush
            // 2 says 85 kcal. A repeated or lost piece would therefore show in the comparison.
            const QString more =
                QStringLiteral("Two eggs on toast, about %1 kcal. ").arg(flush * 40 + i);
            expected += more;
            appendToAnswer(more);
        }
        runHeldFlush();
        QTest::qWait(10);
        SCOPED_TRACE(flush);
        EXPECT_EQ(drawnText(), expected);
        // The first flush sets the text whole, through the parse cache.
        if (flush > 0) {
            // Detached means that nobody else shares the string's data. With a second holder, the
            // next append would first have to copy the whole answer.
            EXPECT_TRUE(storedText().isDetached());
        }
    }

    MessageBubble* bubble = list->bubble(QStringLiteral("answer"));
    ASSERT_NE(bubble, nullptr);
    const UIMessage shown = store->messagesByDate().value(today).constLast();
    const quint64 renders = MessageBubble::renderCount();
    // The message was copied from the store, yet its texts are the same, so setInput must return
    // false and render nothing.
    EXPECT_FALSE(bubble->setInput(view->model().bubbles().bubbleInput(shown)));
    UIMessage changed = shown;
    QString& text = changed.parts.last().asText()->text;
    // Turns "Two eggs" into "Two egg#" at the same length, so a comparison by length alone would
    // miss it. Writing through the non-const reference detaches this copy's text, which leaves the
    // store's and that of the earlier copy as they were.
    text[7] = QChar(u'#');
    EXPECT_TRUE(bubble->setInput(view->model().bubbles().bubbleInput(changed)));
    EXPECT_EQ(MessageBubble::renderCount() - renders, 1u);
    EXPECT_EQ(drawnText(), text);
}

// One card's change, or a jump to one message, draws that message's row
// alone: the other built rows keep what they were drawn with.
TEST_F(ChatMessageListTest, OneCardsChangeRedrawsOnlyItsOwnBubble) {
    using State = UIMessage::ToolState;
    // Makes four questions and four answers, u0 to a3, where answer aN holds the call cN. The
    // number in an expected id thus tells which call was changed.
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i);
        store->appendMessage(UIMessage{u"u"_qs + n,
                                       UIMessage::Role::user,
                                       {UIMessage::Part::text(u"q"_qs + n, u"Question "_qs + n)}},
                             today);
        store->appendMessage(
            UIMessage{u"a"_qs + n,
                      UIMessage::Role::assistant,
                      {UIMessage::Part::tool(u"c"_qs + n, u"logMeal"_qs, State::complete()),
                       UIMessage::Part::text(u"t"_qs + n, u"Answer "_qs + n)}},
            today);
    }
    auto view = makeView();
    view->show();
    ChatMessageList* list = view->list();
    // All eight rows must be built, because the loop below can only compare rows that have a
    // widget.
    ASSERT_TRUE(waitUntil([&] { return list->builtRows().size() == 8; }));
    QTest::qWait(20);

    ChatCardActions& cards = store->cards();
    CardActionRecord saved;
    saved.type = u"commit"_qs;
    saved.status = CardActionRecord::Status::done;
    saved.at = QDateTime::currentDateTimeUtc();
    // The cases run in order over one view and build on each other: the second repeats the first's
    // record, with the same time, and must draw nothing; the last one moves the highlight that the
    // jump before it put on a0, so both rows are drawn.
    const struct {
        const char* change;
        QStringList redrawn;
        std::function<void()> make;
    } cases[] = {
        {"a card's record", {u"a2"_qs}, [&] { cards.setCardAction(saved, u"c2"_qs); }},
        {"the same record again", {}, [&] { cards.setCardAction(saved, u"c2"_qs); }},
        {"a memory dismissed", {u"a1"_qs}, [&] { cards.dismissMemory(u"c1"_qs); }},
        {"a recovery handled", {u"a3"_qs}, [&] { cards.markUsdaRecoveryHandled(u"c3"_qs); }},
        {"a jump to a part",
         {u"a0"_qs},
         [&] { view->model().bubbles().scrollToOriginal(u"a0"_qs, 0); }},
        // The highlight leaves the part it was on for the other message.
        {"a jump to another message",
         {u"a0"_qs, u"u1"_qs},
         [&] { view->model().bubbles().scrollToOriginal(u"u1"_qs, std::nullopt); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Two checks complete each other: the inputs tell which rows changed, and the render count
        // shows that no row with an unchanged input was drawn as well.
        QHash<QString, MessageBubbleInput> before;
        for (MessageBubble* bubble : list->builtRows())
            before.insert(bubble->messageId(), bubble->input());
        const quint64 renders = MessageBubble::renderCount();
        c.make();
        QTest::qWait(10);
        QStringList redrawn;
        for (MessageBubble* bubble : list->builtRows())
            if (!(bubble->input() == before.value(bubble->messageId())))
                redrawn.append(bubble->messageId());
        EXPECT_EQ(redrawn, c.redrawn);
        EXPECT_EQ(MessageBubble::renderCount() - renders, quint64(c.redrawn.size()));
    }
    // The redrawn row still carries its card's state.
    EXPECT_EQ(list->bubble(u"a2"_qs)->input().cardActions.keys(), QStringList{u"c2"_qs});
    EXPECT_EQ(list->bubble(u"a1"_qs)->input().dismissedMemoryCallIds, QSet<QString>{u"c1"_qs});
}

// An answer that starts many cards before their outputs: each output, read
// from the stream, draws its own card's part again and no other.
TEST_F(ChatMessageListTest, OneCardsOutputDrawsThatCardAloneHoweverManyTheAnswerHolds) {
    constexpr int kCards = 40;
    auto body = backend.onStream("POST", "/api/chat");
    auto view = makeView();
    view->show();
    store->send(QStringLiteral("details of all"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    QList<QJsonObject> starts{start()};
    for (int i = 0; i < kCards; ++i)
        starts.append(toolStart(u"c"_qs + QString::number(i), u"getFoodDetails"_qs));
    body.write(sse(starts, false));
    // The frames arrive in order, so once the last call, c39, has its row, the starts before it
    // have been applied too.
    ASSERT_TRUE(waitUntil([&] {
        MessageBubble* bubble = view->list()->bubble(day(today).last().id);
        return bubble && bubble->cardRow(u"c"_qs + QString::number(kCards - 1));
    }));
    QTest::qWait(20);

    // The first, the middle and the last card, 0, 20 and 39, so that the result does not depend on
    // where in the answer the card stands.
    for (const int card : {0, kCards / 2, kCards - 1}) {
        SCOPED_TRACE(card);
        const QString callId = u"c"_qs + QString::number(card);
        // This counter is the one for parts, not for bubbles: all forty cards lie in one bubble,
        // whose own count could not tell one card's draw from forty.
        const quint64 renders = AssistantPartRow::renderCount();
        body.write(sse({toolResult(callId, {{"food", QJsonObject{{"name", "Oats"}}}})}, false));
        // Waits until the store holds the output; the short pause after it gives the list time to
        // draw before the count is read.
        ASSERT_TRUE(waitUntil([&] {
            const UIMessage answer = day(today).last();
            for (const UIMessage::Part& part : answer.parts)
                if (const auto* tool = part.asTool(); tool && tool->callId == callId)
                    return tool->state.kind == UIMessage::ToolState::Kind::complete;
            return false;
        }));
        QTest::qWait(10);
        EXPECT_EQ(AssistantPartRow::renderCount() - renders, 1u);
    }
    body.finish();
    ASSERT_TRUE(turnEnded());
}

// Draws one conversation, with a finished card and an answer that has bold text and a list, in
// both colour schemes. Each scheme gets a new view, so nothing drawn in the first is carried into
// the second.
TEST_F(ChatMessageListTest, SnapshotsOfAConversationWithCards) {
    // Lets the event loop run for a moment so that queued layout work is done when the picture is
    // taken.
    const auto settle = [](QWidget*) { QTest::qWait(60); };
    answer(sse({start(QStringLiteral("A1")), toolStart("c1", "commitMealPlan"),
                toolAvailable("c1", "commitMealPlan", {{"planDate", today}}),
                toolResult("c1", commitOutput),
                text("t1", "Added **two** planned entries to today:\n\n- oats\n- yoghurt")}));
    store->send(QStringLiteral("commit plan"), {});
    ASSERT_TRUE(turnEnded());
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto view = makeView();
        Snapshot::render(view.get(), {420, 640}, scheme, QStringLiteral("ChatView-cards"), settle);
    }
}

// A click on one picture of a sent message must open the viewer at that picture, over the whole
// window and not just over the chat, and Escape must close it again.
TEST_F(ChatMessageListTest, TappingASentImageOpensTheViewerOverTheWindow) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The picture travels inside the message as a data URI, so the test needs no upload route on
    // the backend.
    const QString data =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    // Two pictures, because the click goes to the second: an index of 1 shows that the position
    // was passed on, where 0 could also be a default.
    UIMessage message{QStringLiteral("u1"),
                      UIMessage::Role::user,
                      {UIMessage::Part::file("image/png", data, std::nullopt),
                       UIMessage::Part::file("image/png", data, std::nullopt),
                       UIMessage::Part::text("t", "two pictures")}};
    store->appendMessage(message, today);
    // Declared before the view, which becomes its child below. Locals go in reverse order, so the
    // view is deleted first and takes itself off the window; the other way round the window would
    // delete a view that the unique_ptr still owns.
    QWidget window;
    window.resize(480, 760);
    auto view = makeView();
    view->setParent(&window);
    window.show();
    MessageBubble* bubble = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (bubble = view->list()->bubble("u1")) != nullptr; }));
    auto* gallery = bubble->findChild<UserImageGallery*>();
    ASSERT_NE(gallery, nullptr);
    QTest::mouseClick(gallery, Qt::LeftButton, {},
                      gallery->imageRect(1, gallery->width()).center());
    EXPECT_TRUE(view->model().bubbles().viewerVisible());
    EXPECT_EQ(view->model().bubbles().viewerIndex(), 1);
    // The sheet has no meta-object of its own: find it by name.
    auto* sheet =
        dynamic_cast<ImageViewerSheet*>(window.findChild<QWidget*>(QStringLiteral("ImageViewer")));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->geometry(), window.rect());
    // The sheet must follow the window's new size at once and keep the picture that was selected.
    window.resize(500, 700);
    EXPECT_EQ(sheet->geometry(), window.rect());
    EXPECT_EQ(sheet->selection(), 1);
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The model's state changes with the key press, while the sheet itself may go later, hence the
    // wait for it.
    EXPECT_FALSE(view->model().bubbles().viewerVisible());
    ASSERT_TRUE(waitUntil(
        [&] { return window.findChild<QWidget*>(QStringLiteral("ImageViewer")) == nullptr; }));
}

// Goes through the states of an empty day on a standalone screen: the fork card, then the
// checklist once the fork is dismissed, then no card when a message arrives.
TEST_F(ChatMessageListTest, AStandaloneScreenHostsTheDayCardAboveTheMessages) {
    // Targets without a plan or slots make a day that is set up but still blank, which is what
    // brings up the fork card.
    const QJsonObject targets{{"kcal", 2000}, {"proteinG", 150}, {"carbsG", 200}, {"fatG", 70}};
    {
        std::lock_guard lock(mutex);
        dayJson = QJsonDocument(QJsonObject{{"date", today}, {"targets", targets}})
                      .toJson(QJsonDocument::Compact);
    }
    dayState.load(today);
    ASSERT_TRUE(waitUntil([&] { return !dayState.isRefreshing() && dayState.state(); }));
    auto view = makeView(standaloneOptions());
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->list()->dayCard() != nullptr; }));
    EXPECT_NE(qobject_cast<MorningForkCard*>(view->list()->dayCard()), nullptr);
    // Dismissing goes through the view's model, and the list replaces the card's widget in answer
    // to it.
    view->model().dayCard().dismissFork();
    ASSERT_TRUE(waitUntil(
        [&] { return qobject_cast<BlankDayChecklistCard*>(view->list()->dayCard()) != nullptr; }));
    EXPECT_TRUE(view->list()->dayCard()->isVisible());

    // A message hides the empty-day card; the embedded screen never has one.
    store->appendMessage(
        UIMessage{QStringLiteral("u1"), UIMessage::Role::user, {UIMessage::Part::text("t", "hi")}},
        today);
    ASSERT_TRUE(waitUntil([&] { return view->list()->dayCard() == nullptr; }));
    auto embedded = makeView();
    embedded->show();
    QTest::qWait(20);
    EXPECT_EQ(embedded->list()->dayCard(), nullptr);
}

// The day card is built from the screen's own day factory, so a training
// card in the chat gets the catalogue the app gave the screen.
TEST_F(ChatMessageListTest, TheDayCardTakesTheScreensDayFactory) {
    const QJsonObject run{
        {"slotId", "t"}, {"slotType", "training"}, {"name", "Run"}, {"state", "upcoming"}};
    {
        std::lock_guard lock(mutex);
        dayJson = QJsonDocument(QJsonObject{{"date", today}, {"slots", QJsonArray{run}}})
                      .toJson(QJsonDocument::Compact);
    }
    dayState.load(today);
    ASSERT_TRUE(waitUntil([&] { return !dayState.isRefreshing() && dayState.state(); }));
    // Declared before the view because the lambda below refers to it; the view, which holds the
    // lambda, is destroyed first.
    QList<std::optional<QString>> catalogues;
    ChatScreenModel::Services services = screenServices();
    // Records each request and returns null, so the sheet is opened without a list of training
    // types behind it.
    services.trainingTypeList = [&](const std::optional<QString>& category, QObject*) {
        catalogues.append(category);
        return nullptr;
    };
    // Built by hand instead of with makeView, which would take the unchanged services of the
    // fixture.
    ChatView view(std::make_unique<ChatScreenModel>(services, standaloneOptions()));
    view.resize(420, 720);
    view.show();
    UpNextTrainingCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        if (auto* queue = qobject_cast<SlotQueueView*>(view.list()->dayCard()))
            card = queue->findChild<UpNextTrainingCard*>();
        return card && card->addTile();
    }));
    // Calls click() on the button rather than sending a mouse event, so the tile's position and
    // whether it is scrolled into sight do not matter.
    static_cast<QAbstractButton*>(card->addTile())->click();
    ASSERT_NE(card->typeListSheet(), nullptr);
    // One entry proves that the sheet asked the function given to this screen, and that it asked
    // once.
    EXPECT_EQ(catalogues.size(), 1);
    card->typeListSheet()->close();
}

// Asks the loader for the same references again and again, as redrawn rows do, and counts what
// reaches the backend: one request for each reference, whether it succeeds or fails.
TEST_F(ChatMessageListTest, RemoteMessageImagesLoadOnceAndAFailureIsNotAskedAgain) {
    QImage picture(12, 9, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // Atomic because the handler that raises it need not run on the test's thread.
    std::atomic<int> requests = 0;
    backend.on("GET", "/api/uploads/img", [&](const FakeBackend::Request& request) {
        ++requests;
        // The reference is part of the request's target, so one handler can serve the picture for
        // one key and a 404 for the other.
        if (request.target.find("missing") != std::string::npos)
            return FakeBackend::Response::json(404, R"({"error":"gone"})");
        return FakeBackend::Response{200, {}, png.toStdString()};
    });
    MessageImages loader(&api, &images, &decoded);
    QSignalSpy loaded(&loader, &MessageImages::loaded);
    for (const QString& reference :
         {QStringLiteral("r2://uploads/ok"), QStringLiteral("r2://uploads/missing")}) {
        SCOPED_TRACE(reference.toStdString());
        const int before = requests;
        // Five draws 30 ms apart fall both into the time of the request and after its answer. A
        // pending, a finished and a failed load must each keep the loader from asking again.
        for (int draw = 0; draw < 5; ++draw) {
            loader.image(reference);
            QTest::qWait(30);
        }
        EXPECT_EQ(requests - before, 1);
    }
    // Only the reference that loaded sends the signal; the failed one stays silent.
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.first().first().toString(), QStringLiteral("r2://uploads/ok"));
    ASSERT_TRUE(loader.image(QStringLiteral("r2://uploads/ok")));
    EXPECT_EQ(loader.image(QStringLiteral("r2://uploads/ok"))->size(), QSize(12, 9));
    // An address on another host gives no image, and the count stays at 2: one request for "ok"
    // and one for "missing".
    EXPECT_FALSE(loader.image(QStringLiteral("https://example.invalid/a.png")));
    EXPECT_EQ(requests, 2);
}

// An assistant's image part comes through the app's images like a user's:
// an "r2://" key through the client, a folder file from disk, and nothing
// fetched or read for any other place.
TEST_F(ChatMessageListTest, AssistantImagePartsLoadThroughTheAppsImages) {
    QImage picture(12, 9, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    std::atomic<int> requests = 0;
    backend.on("GET", "/api/uploads/img", [&](const FakeBackend::Request&) {
        ++requests;
        return FakeBackend::Response{200, {}, png.toStdString()};
    });
    // The file outside the image folder is a real, readable picture, so a row that stays empty
    // below shows that the place was refused and not that the file was missing.
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(picture.save(outsideFile));
    const QString insideFile = images.directory() + QStringLiteral("/shown.png");
    ASSERT_TRUE(QDir().mkpath(images.directory()));
    ASSERT_TRUE(picture.save(insideFile));

    MessageImages loader(&api, &images, &decoded);
    // Makes a row on its own, without a list or a message around it. All rows share one loader,
    // whose address they hold, so it is declared first and outlives them.
    const auto rowFor = [&](const QString& url) {
        AssistantPartRow::Fields fields;
        fields.part = UIMessage::Part::file(QStringLiteral("image/png"), url, std::nullopt);
        fields.images = &loader;
        fields.imageFolder = images.directory();
        return std::make_unique<AssistantPartRow>(fields);
    };
    // A missing label and a label without a picture both give the invalid QSize(), which cannot
    // equal the 12 by 9 of a loaded picture.
    const auto shownSize = [](const AssistantPartRow& row) {
        const auto* label = row.findChild<QLabel*>(QStringLiteral("partImage"));
        return label && !label->pixmap().isNull() ? label->pixmap().size() : QSize();
    };

    auto remote = rowFor(QStringLiteral("r2://uploads/assistant"));
    // The remote picture has to be fetched, so the row is empty at first and fills when the loader
    // has it. The file in the folder, further down, is expected in the row at once.
    EXPECT_EQ(shownSize(*remote), QSize());
    ASSERT_TRUE(waitUntil([&] { return shownSize(*remote) == QSize(12, 9); }));
    // A re-render of the same part keeps the image rather than asking again.
    remote->setFields(remote->fields());
    EXPECT_EQ(shownSize(*remote), QSize(12, 9));
    EXPECT_EQ(requests, 1);

    EXPECT_EQ(shownSize(*rowFor(QUrl::fromLocalFile(insideFile).toString())), QSize(12, 9));
    for (const QString& url : {QUrl::fromLocalFile(outsideFile).toString(),
                               QStringLiteral("https://example.invalid/a.png")}) {
        SCOPED_TRACE(url.toStdString());
        auto row = rowFor(url);
        // Gives a load that should not happen some time to show itself. The row still counts as an
        // image row, so a refused picture leaves its kind as it is.
        QTest::qWait(30);
        EXPECT_EQ(shownSize(*row), QSize());
        EXPECT_EQ(row->shown(), AssistantPartRow::Shown::image);
    }
    // The count is still the 1 of the remote picture: neither the files nor the foreign address
    // went through the client.
    EXPECT_EQ(requests, 1);
}

TEST_F(ChatMessageListTest, ALinkInAnAnswerOpensThroughTheOpener) {
    // Notes the address instead of opening a browser, and is declared before the view because the
    // services keep a pointer to it.
    struct Opener : URLOpener {
        bool open(const QUrl& url) override {
            opened.append(url);
            return true;
        }
        QList<QUrl> opened;
    } opener;
    answer(sse({start(QStringLiteral("A1")), text("t1", "[Oats](https://example.com/oats)")}));
    store->send(QStringLiteral("oats?"), {});
    ASSERT_TRUE(turnEnded());
    ChatScreenModel::Services services = screenServices();
    services.opener = &opener;
    ChatView view(std::make_unique<ChatScreenModel>(services, ChatScreenModel::Options{}));
    view.resize(420, 600);
    view.show();
    MessageBubble* bubble = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        bubble = view.list()->bubble(day(today).last().id);
        return bubble && bubble->finalTextRow() && bubble->finalTextRow()->isVisible();
    }));
    auto* text = bubble->finalTextRow()->findChild<AssistantTextBubble*>();
    ASSERT_NE(text, nullptr);
    // The first run of the answer, at the start of the link.
    const QList<QWidget*> parts = text->markdown()->findChildren<QWidget*>();
    // The markdown widget has other children beside its runs of text; a height that depends on the
    // width marks a run. The first one holds the link, as the answer is nothing but that link.
    const auto run = std::find_if(parts.cbegin(), parts.cend(), [](const QWidget* part) {
        return part->sizePolicy().hasHeightForWidth();
    });
    ASSERT_NE(run, parts.cend());
    // A point just inside the run's upper left corner, where the word "Oats" begins, so it hits
    // the link whatever width the run is given.
    QTest::mouseClick(*run, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/oats"))});
}

// A jump through a long answer (a page down, to the middle, to the end)
// draws the paragraphs it brings into view in the frame that shows them:
// the viewport grabbed at once is the viewport once everything settled.
TEST_F(ChatMessageListTest, AJumpThroughALongAnswerDrawsWhatItShowsAtOnce) {
    auto view = makeView();
    view->show();
    ChatMessageList* list = view->list();
    startAnswerWithHeldFlushes();
    // Makes 400 paragraphs, far more than the viewport shows; the one arg call fills both places
    // marked %1. The appended text is held back and set in a single flush.
    for (int i = 0; i < 400; ++i)
        appendToAnswer(u"Paragraph %1 with a few **words** and a "
                       u"[link](https://example.com/%1) in it\n\n"_qs.arg(i));
    runHeldFlush();
    // The list has followed the answer to its end, its delayed scrolls done.
    QTest::qWait(1500);
    QScrollBar* bar = list->verticalScrollBar();
    // Starts from the top, so that the paragraphs further down are out of sight when the jumps
    // begin.
    bar->setValue(0);
    QTest::qWait(200);
    // The values are absolute scroll positions worked out before the first jump, which is why the
    // second page down is twice the page step.
    const QList<std::pair<const char*, int>> jumps = {
        {"a page down", bar->pageStep()},
        {"another page down", 2 * bar->pageStep()},
        {"to the middle", bar->maximum() / 2},
        {"to the end", bar->maximum()},
    };
    for (const auto& [name, to] : jumps) {
        SCOPED_TRACE(name);
        bar->setValue(to);
        // Grabbed without letting the event loop run, so a paragraph whose drawing was put off to
        // a later event would be missing from this image.
        const QImage atOnce = list->viewport()->grab().toImage();
        QTest::qWait(50);
        // If the heights had been corrected after the jump, the bar would have moved and the two
        // images would show different places, so the comparison below would mean nothing.
        ASSERT_EQ(bar->value(), to);
        EXPECT_TRUE(atOnce == list->viewport()->grab().toImage());
    }
}

namespace {

// What the window holds of `widget`, as drawn so far.
QImage heldPixelsOf(const QWidget* widget) {
    // Reads the window's backing store without causing a paint, which a grab would do. If the
    // store is not held in a QImage the result is a null image, which equals no drawn one.
    const QWidget* window = widget->window();
    const auto* held = dynamic_cast<const QImage*>(window->backingStore()->paintDevice());
    if (!held)
        return QImage();
    // Widget coordinates are logical and the store is in device pixels: at a ratio of 2, a widget
    // at (10, 20) is read from (20, 40). The fixed format matches that of the grabs, so equal
    // pixels compare as equal.
    const qreal scale = window->devicePixelRatioF();
    const QRect area(widget->mapTo(window, QPoint()), widget->size());
    const QRect pixels((QPointF(area.topLeft()) * scale).toPoint(),
                       (QSizeF(area.size()) * scale).toSize());
    return held->copy(pixels).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The list follows a streamed answer by moving what it has drawn and drawing
// only what comes into view and what changed: after every flush, what the
// window holds is what drawing the list whole gives, fade and all.
TEST_F(ChatMessageListTest, FollowingAStreamedAnswerLeavesNoStalePixels) {
    auto view = makeView();
    view->setTopFade(40);
    view->show();
    // The backing store is filled by real paint events, and those come once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ChatMessageList* list = view->list();
    startAnswerWithHeldFlushes();
    // Six pieces taken five at a time: the first flush takes pieces 0 to 4, the next 5 and then 0
    // to 3. The flushes thus end at different points of the markdown, some in a list and some in a
    // paragraph.
    const QStringList pieces = {u"**Two eggs** on _toast_ with `spinach`, "_qs,
                                u"about [350 kcal](https://example.com/eggs). "_qs,
                                u"\n- **Oats** with *berries*, 300 kcal"_qs,
                                u"\n- `Coffee`, none, 5 kcal\n"_qs,
                                u"Then ***lunch***: rice and beans, "_qs,
                                u"about 600 kcal in all.\n\n"_qs};
    const auto shown = [&] { return heldPixelsOf(list->viewport()); };
    int delta = 0;
    for (int flush = 0; flush < 24; ++flush) {
        for (int i = 0; i < 5; ++i)
            appendToAnswer(pieces[delta++ % pieces.size()]);
        runHeldFlush();
        SCOPED_TRACE(flush);
        // Draws the viewport afresh from its widgets, which gives the image the moved and patched
        // pixels must match.
        const auto drawnWhole = [&] {
            return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Once the flush's layout and paint are through (a pixel left
        // behind would stay).
        QTest::qWait(40);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == drawnWhole(); }, 2000));
        // The fade stays over the top edge, above every row.
        const QObjectList& children = list->viewport()->children();
        const auto* fade = dynamic_cast<TopFade*>(children.isEmpty() ? nullptr : children.last());
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->geometry(), QRect(0, 0, list->viewport()->width(), 40));
    }
    // Makes sure the answer grew past one screen, so that the flushes above really did scroll
    // pixels already drawn.
    EXPECT_GT(list->verticalScrollBar()->value(), list->viewport()->height());
}

// The list's background is the list's own drawing: a new colour scheme draws
// all of it again, not only the rows that change colour.
TEST_F(ChatMessageListTest, ANewColourSchemeRedrawsTheWholeList) {
    auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ChatMessageList* list = view->list();
    startAnswerWithHeldFlushes();
    appendToAnswer(u"Eggs on toast, then **oats**.\n\nA walk after lunch.\n\nThe end."_qs);
    runHeldFlush();
    QTest::qWait(100);
    Appearance& appearance = Appearance::current();
    // The appearance is shared by the whole process, so the preference is put back at the end. The
    // checks in the loop are EXPECTs, because an ASSERT would leave the test before that.
    const QString before = appearance.themePreference();
    // Both schemes are set in turn, so at least one step is a real change whichever scheme was in
    // use before.
    for (const QString& scheme : {u"dark"_qs, u"light"_qs}) {
        SCOPED_TRACE(scheme.toStdString());
        appearance.setThemePreference(scheme);
        QTest::qWait(40);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return heldPixelsOf(list->viewport()) ==
                       list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            },
            1000));
    }
    appearance.setThemePreference(before);
}

// A row out of sight is estimated from its text, and a long answer's text
// is laid out a piece at a time rather than whole (tens of bytes per
// character while it is made): at the height one layout of it gives.
TEST(MessageBubbleEstimateTest, ALongAnswerIsEstimatedAPieceAtATimeAtTheHeightOfOneLayout) {
    QString text;
    for (int i = 0; i < 400; ++i)
        text += u"Paragraph %1 with a few **words** and a [link](https://example.com/%1) in "
                u"it, long enough to wrap once or twice at this width.\n\n"_qs.arg(i);
    text += u"The end."_qs;
    UIMessage answer;
    answer.id = u"a1"_qs;
    answer.role = UIMessage::Role::assistant;
    answer.parts = {UIMessage::Part::text(u"t1"_qs, text)};
    constexpr int width = 420;
    const int estimate = MessageBubble::estimatedHeight(answer, width, nullptr);
    // Bounds the largest piece handed to one layout. The text runs to tens of thousands of
    // characters, so an estimate made in one go would exceed it.
    EXPECT_LE(MessageBubble::largestEstimatedPiece(), 4000);
    // The heights are compared for equality, so the font here has to be the one the estimate uses.
    // The same holds for the text width, 420 - 72 = 348, and for the 8 added at the end: a change
    // to any of them in the estimate needs the same change here.
    QFont font = PulseFont::makeSystem(16, QFont::Normal);
    font.setStyleHint(QFont::Serif);
    font.setFamilies({u"Noto Serif"_qs, u"DejaVu Serif"_qs, u"serif"_qs});
    const int whole = QFontMetrics(font)
                          .boundingRect(QRect(0, 0, width - 72, 100000), Qt::TextWordWrap, text)
                          .height();
    // Confirms that the text is tall enough for the comparison to cover many pieces, where an
    // error at each seam would add up.
    EXPECT_GT(whole, 10000);
    EXPECT_EQ(estimate, whole + 8);
}

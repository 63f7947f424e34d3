/*
 * Exercises the row that shows one part of an assistant message, and the cards and button it can
 * hold. The fixture tests stream a tool call through a fake backend into the store, build a row
 * from the stored part, and let it follow the store's signals while the button's request runs. The
 * view tests need no store: they build parts or card fields by hand and check the derived texts,
 * the button's phases and rendered pictures. A row is changed only through setFields, and several
 * tests depend on it updating its existing card instead of making a new one.
 */
#include "chat/tools/views/AssistantPartRow.h"

#include "chat/ChatScreenWorld.h"
#include "chat/tools/views/AutoAddUsdaFoodCard.h"
#include "chat/tools/views/CommitFoodEstimateCard.h"
#include "chat/tools/views/CommitMealPlanCard.h"
#include "chat/tools/views/CommitRecipeCard.h"
#include "chat/tools/views/ToolCardPill.h"
#include "chat/views/MarkdownText.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "day/views/MarkEatenButton.h"
#include "support/Snapshot.h"

#include <QSignalSpy>
#include <QTest>

#include <mutex>

namespace {

// Each entry gets the same food, as the tests tell entries apart by id and verified alone.
QJsonObject planFood() {
    return {{"name", "Oats"}, {"kcalPer100g", 380}, {"proteinG", 13}, {"carbsG", 60}, {"fatG", 7}};
}

// A day record whose plan holds the given entries, verified or not.
QByteArray dayRecord(const QString& date, const QList<std::pair<QString, bool>>& entries) {
    QJsonArray list;
    for (const auto& [id, verified] : entries)
        list.append(QJsonObject{{"id", id}, {"verified", verified}, {"food", planFood()}});
    const QJsonObject plan{
        {"entries", list}, {"mealBreakdown", QJsonArray{}}, {"totals", QJsonObject{{"kcal", 100}}}};
    return QJsonDocument(QJsonObject{{"date", date}, {"plan", plan}})
        .toJson(QJsonDocument::Compact);
}

// The row of one tool call as the bubble would host it: re-rendered from the
// store's transcript and records whenever either changes.
class AssistantPartRowTest : public ChatScreenWorld {
protected:
    // The handler reads dayJson when a request comes in, not when it is registered, so a later
    // serveDay still takes effect. The lock is shared with serveDay because the reply may be built
    // on another thread than the test's.
    AssistantPartRowTest() {
        backend.on("GET", "/api/chat/day-state", [this](const FakeBackend::Request&) {
            std::lock_guard lock(mutex);
            return FakeBackend::Response::json(200, dayJson.toStdString());
        });
    }

    // Changes only what the backend will answer; the store sees it after loadDay has fetched it.
    void serveDay(const QList<std::pair<QString, bool>>& entries) {
        std::lock_guard lock(mutex);
        dayJson = dayRecord(today, entries);
    }
    // Waits for the refresh to end and for a state to exist, since either alone could hold too
    // early. A failed assertion here leaves only this helper, and the calling test goes on.
    void loadDay() {
        dayState.load(today);
        ASSERT_TRUE(waitUntil([&] { return !dayState.isRefreshing() && dayState.state(); }));
    }

    // Gives a copy of the part, so a caller has to look it up again after the store changes. None
    // means that no message of today holds the call yet.
    std::optional<UIMessage::Part> toolPart(const QString& callId) const {
        for (const UIMessage& message : day(today)) {
            for (const UIMessage::Part& part : message.parts) {
                if (const auto* tool = part.asTool(); tool && tool->callId == callId)
                    return part;
            }
        }
        return std::nullopt;
    }

    // Copies the part and the card records as they are now, while the day state is passed by
    // pointer. The fields therefore have to be built anew after each change of the records, which
    // is what follow does.
    AssistantPartRow::Fields fieldsFor(const UIMessage::Part& part) {
        AssistantPartRow::Fields fields;
        fields.part = part;
        fields.dayState = &dayState;
        fields.cardActions = store->cards().records();
        fields.cards.actions = &screen->bubbles();
        return fields;
    }

    // Keeps `row` following the store, as the message bubble does.
    void follow(AssistantPartRow& row, const QString& callId) {
        // The call id is captured by value because this lambda outlives the function's parameter.
        // The row is captured by reference, which holds only as long as the row exists.
        const auto refresh = [this, &row, callId] {
            if (const auto part = toolPart(callId))
                row.setFields(fieldsFor(*part));
        };
        // The row is the context object of both connections, so Qt drops them when it is destroyed
        // and refresh cannot run on a dead row.
        QObject::connect(&store->transcript(), &ChatTranscript::changed, &row, refresh);
        QObject::connect(&store->cards(), &ChatCardActions::recordsChanged, &row, refresh);
    }

    // Guards dayJson, which the test writes and the backend's handler reads.
    std::mutex mutex;
    // Until serveDay is called the backend answers with an empty object, so there is no plan.
    QByteArray dayJson = "{}";
    std::unique_ptr<ChatScreenModel> screen = makeModel();
};

// Carries no entryIds, so marking this plan as eaten has to take its ids from the day's plan.
const QJsonObject commitOutput{{"planId", "P1"}, {"entryCount", 2}};

QJsonObject toolAvailable(const QString& callId, const QString& name, const QJsonObject& input) {
    return frame(QStringLiteral("tool-input-available"),
                 {{"toolCallId", callId}, {"toolName", name}, {"input", input}});
}
QJsonObject toolResult(const QString& callId, const QJsonObject& output) {
    return frame(QStringLiteral("tool-output-available"),
                 {{"toolCallId", callId}, {"output", output}});
}

// Fields with nothing but the part: no day state, no card records and no actions, which is enough
// for rows that do not touch the store.
AssistantPartRow::Fields only(const UIMessage::Part& part) {
    AssistantPartRow::Fields fields;
    fields.part = part;
    return fields;
}

} // namespace

TEST_F(AssistantPartRowTest, AStreamedCallTurnsItsPendingPillIntoACardInPlace) {
    // The body is written in two steps, so the row can be inspected while the call has its input
    // but no output yet.
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("commit plan"), {});
    // The request has to reach the backend before the test can write an answer to it.
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    body.write(sse({start(), toolStart("c1", "commitMealPlan"),
                    toolAvailable("c1", "commitMealPlan", {{"planDate", today}})},
                   false));
    ASSERT_TRUE(waitUntil([&] { return toolPart("c1").has_value(); }));

    // Built while the call is still pending; from here on the same row object must follow the
    // store to the finished card.
    AssistantPartRow row(fieldsFor(*toolPart("c1")));
    follow(row, "c1");
    EXPECT_EQ(row.shown(), AssistantPartRow::Shown::pill);
    EXPECT_EQ(row.decision().view, AssistantPartDispatch::ToolView::pendingPill);

    body.write(sse({toolResult("c1", commitOutput)}));
    body.finish();
    // The result reaches the row through the transcript's changed signal, so the row is checked
    // only after the turn has ended.
    ASSERT_TRUE(turnEnded());
    ASSERT_EQ(row.shown(), AssistantPartRow::Shown::card);
    auto* card = qobject_cast<CommitMealPlanCard*>(row.card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->fields().payload.planDate, today);
    // The 2 comes from entryCount in the tool's output, while the date checked above comes from
    // its input.
    EXPECT_EQ(card->display().countText, QStringLiteral("2 items added to your day"));

    // Another render of the same call keeps the card.
    row.setFields(fieldsFor(*toolPart("c1")));
    // Compares pointers: a rebuilt card with equal texts would fail here.
    EXPECT_EQ(row.card(), card);
}

TEST_F(AssistantPartRowTest, MarkAsEatenRunsTheStoresActionAndTheCardFollowsItsRecord) {
    // One entry is already verified, so a request that sent every id of the plan would show up as
    // a wrong list.
    serveDay({{"e1", false}, {"e2", true}, {"e3", false}});
    loadDay();
    // Both passes share one store and one day. Each has its own call id, so the failed record of
    // the first cannot be taken for the result of the second.
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failed" : "done");
        backend.on("POST", "/api/tools/verify-meal-entries",
                   fails ? FakeBackend::Response::json(500, R"({"error":"down"})")
                         : FakeBackend::Response::json(200, R"({"verifiedCount":2})"));
        const QString callId = fails ? QStringLiteral("c-fail") : QStringLiteral("c-ok");
        // The answer is prepared before the message is sent, as the reply is taken from it.
        answer(sse({start(fails ? "A1" : "A2"), toolStart(callId, "commitMealPlan"),
                    toolAvailable(callId, "commitMealPlan", {{"planDate", today}}),
                    toolResult(callId, commitOutput)}));
        store->send(QStringLiteral("commit plan"), {});
        ASSERT_TRUE(turnEnded());
        ASSERT_TRUE(toolPart(callId));

        AssistantPartRow row(fieldsFor(*toolPart(callId)));
        follow(row, callId);
        auto* card = qobject_cast<CommitMealPlanCard*>(row.card());
        ASSERT_NE(card, nullptr);
        MarkEatenButton* button = card->button();
        // The card is never shown on screen, so isVisible would be false whatever the card
        // decides; isVisibleTo asks whether the button would appear along with its card.
        ASSERT_TRUE(button->isVisibleTo(card));
        EXPECT_EQ(button->phase(), MarkEatenButton::Phase::idle);

        button->click();
        // The phase changes within the click itself, before any reply can have arrived.
        EXPECT_EQ(button->phase(), MarkEatenButton::Phase::sending);
        // The record is first checked for existence, because value() gives a default record for an
        // unknown id and its status would say nothing about this call. Leaving pending covers both
        // outcomes, failed and done.
        ASSERT_TRUE(waitUntil([&] {
            return store->cards().records().contains(callId) &&
                   store->cards().records().value(callId).status !=
                       CardActionRecord::Status::pending;
        }));
        // Only the unverified entries of the plan's own day were sent.
        EXPECT_EQ(bodyOf("POST", "/api/tools/verify-meal-entries").value("ids").toArray(),
                  (QJsonArray{"e1", "e3"}));
        EXPECT_EQ(row.card(), card); // updated in place
        // A failure brings the button back to idle, so it can be pressed again; success leaves it
        // at eaten.
        EXPECT_EQ(button->phase(),
                  fails ? MarkEatenButton::Phase::idle : MarkEatenButton::Phase::eaten);
        EXPECT_EQ(card->fields().isEaten, !fails);
        EXPECT_EQ(button->text(),
                  fails ? QStringLiteral("Mark all as eaten") : QStringLiteral("Marked as eaten"));
    }
}

TEST_F(AssistantPartRowTest, MarkAsEatenSendsTheEntriesTheCommitSaved) {
    // The day also holds an open food the plan left alone (a skipped meal's,
    // say): marking the plan eaten leaves it planned.
    serveDay({{"skipped-lunch", false}, {"e1", false}, {"e2", false}});
    loadDay();
    backend.on("POST", "/api/tools/verify-meal-entries",
               FakeBackend::Response::json(200, R"({"verifiedCount":2})"));
    // The output names e1 and e2 as saved. These ids take precedence over the day's open entries,
    // of which there are three, so skipped-lunch is not sent.
    answer(sse(
        {start("A1"), toolStart("c1", "commitMealPlan"),
         toolAvailable("c1", "commitMealPlan", {{"planDate", today}}),
         toolResult("c1",
                    {{"planId", "P1"}, {"entryCount", 2}, {"entryIds", QJsonArray{"e1", "e2"}}})}));
    store->send(QStringLiteral("commit plan"), {});
    ASSERT_TRUE(turnEnded());
    ASSERT_TRUE(toolPart("c1"));
    // This row does not follow the store, so the checks below read the store's record and the
    // request body and not the card.
    AssistantPartRow row(fieldsFor(*toolPart("c1")));
    auto* card = qobject_cast<CommitMealPlanCard*>(row.card());
    ASSERT_NE(card, nullptr);
    card->button()->click();
    ASSERT_TRUE(waitUntil([&] {
        return store->cards().records().value("c1").status == CardActionRecord::Status::done;
    }));
    EXPECT_EQ(bodyOf("POST", "/api/tools/verify-meal-entries").value("ids").toArray(),
              (QJsonArray{"e1", "e2"}));
}

TEST_F(AssistantPartRowTest, APlanOfAnotherDayOffersNoButtonAndIgnoresThisDaysVerification) {
    // The only entry is verified, so today's plan counts as eaten. A card that did not compare
    // dates would wrongly show it.
    serveDay({{"e1", true}});
    loadDay();
    // Built by hand and never put into the store, so no card record exists for c9 and the eaten
    // state can only come from the day.
    UIMessage::Part part = UIMessage::Part::tool(
        "c9", "commitMealPlan", UIMessage::ToolState::complete(),
        JSONValue::fromJson(JsonReader(QJsonObject{{"planDate", "1999-01-01"}})),
        JSONValue::fromJson(JsonReader(commitOutput)));
    // The fields do carry the bubble's actions, so it is the plan's date alone that withholds the
    // button.
    AssistantPartRow other(fieldsFor(part));
    auto* card = qobject_cast<CommitMealPlanCard*>(other.card());
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->fields().canMarkAsEaten);
    EXPECT_FALSE(card->fields().isEaten);

    // The same plan for today: this day's fully verified plan shows it eaten.
    part.asTool()->input = JSONValue::fromJson(JsonReader(QJsonObject{{"planDate", today}}));
    // The card pointer taken earlier stays in use below, which relies on setFields updating that
    // card in place.
    other.setFields(fieldsFor(part));
    EXPECT_TRUE(card->fields().isEaten);
    EXPECT_TRUE(card->fields().canMarkAsEaten);
    // The button starts out as eaten without ever having been clicked.
    EXPECT_EQ(card->button()->phase(), MarkEatenButton::Phase::eaten);

    // No actions from the bubble: the card gets no action, not an empty one.
    AssistantPartRow::Fields bare = fieldsFor(part);
    // Removes only the actions; the plan is still today's and still verified, so a missing button
    // can have no other cause.
    bare.cards.actions = {};
    other.setFields(bare);
    EXPECT_FALSE(card->fields().canMarkAsEaten);
    EXPECT_FALSE(card->display().showsButton);
}

TEST(AssistantPartRowViewTest, PartsOtherThanToolsAndImageSafety) {
    using Shown = AssistantPartRow::Shown;
    // Only a truly empty text is hidden, as a single space still makes a text row, while reasoning
    // is shown even when empty. The image type is matched by exact case, so "Image/png" shows
    // nothing.
    const std::pair<UIMessage::Part, Shown> rows[] = {
        {UIMessage::Part::text("t", ""), Shown::nothing},
        {UIMessage::Part::text("t", " "), Shown::text},
        {UIMessage::Part::reasoning("r", "", false), Shown::reasoning},
        {UIMessage::Part::file("image/png", "data:image/png;base64,", std::nullopt), Shown::image},
        {UIMessage::Part::file("Image/png", "data:image/png;base64,", std::nullopt),
         Shown::nothing},
        {UIMessage::Part::file("application/pdf", "file:///tmp/a.pdf", std::nullopt),
         Shown::nothing},
    };
    for (const auto& [part, shown] : rows) {
        AssistantPartRow row(only(part));
        EXPECT_EQ(row.shown(), shown);
    }
    // Sets up one picture inside the images folder, one file beside that folder, and a link inside
    // the folder that leads to the file outside.
    const QTemporaryDir dir;
    QDir(dir.path()).mkpath("images");
    QFile inside(dir.path() + "/images/a.png");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    QFile outside(dir.path() + "/secret.png");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // The link's own path lies inside the folder, so refusing it takes a look at the file it leads
    // to.
    QFile::link(dir.path() + "/secret.png", dir.path() + "/images/link.png");
    const QString folder = dir.path() + "/images";
    EXPECT_TRUE(isShowableImageUrl(QUrl::fromLocalFile(folder + "/a.png").toString(), folder));
    EXPECT_FALSE(
        isShowableImageUrl(QUrl::fromLocalFile(dir.path() + "/secret.png").toString(), folder));
    // As text this path begins with the folder's own path, so comparing prefixes without resolving
    // ".." would accept it.
    EXPECT_FALSE(
        isShowableImageUrl(QUrl::fromLocalFile(folder + "/../secret.png").toString(), folder));
    EXPECT_FALSE(isShowableImageUrl(QUrl::fromLocalFile(folder + "/link.png").toString(), folder));
    EXPECT_FALSE(isShowableImageUrl("https://example.com/a.png", folder));
    // With no folder given no local picture is shown, not even one that was accepted above.
    EXPECT_FALSE(isShowableImageUrl(QUrl::fromLocalFile(folder + "/a.png").toString(), {}));
}

// A stored answer's row is made with its font and colours already set, so
// each paragraph is laid out once: a change of either lays the whole text
// out again, which for a long answer is most of showing it.
TEST(AssistantPartRowViewTest, AStoredAnswerIsLaidOutOnceWhenItsRowIsMade) {
    // The counter runs on across the whole process, so only the difference around this one row
    // means anything.
    const quint64 before = MarkdownText::documentBuildCount();
    const AssistantPartRow row(only(UIMessage::Part::text(
        "t", "Two eggs on **toast**.\n\nThen oats with berries.\n\n- A coffee\n- An apple")));
    EXPECT_EQ(row.shown(), AssistantPartRow::Shown::text);
    // Four documents: the two paragraphs and the two list items, each built once. Setting the font
    // or colours after the texts were made would raise the number.
    EXPECT_EQ(MarkdownText::documentBuildCount() - before, 4u);
}

TEST(AssistantPartRowViewTest, MarkEatenButtonSettlesOnlyWhatItStarted) {
    int calls = 0;
    bool failed = true;
    // Like a real owner, the action raises inFlight while its request runs.
    MarkEatenButton* owner = nullptr;
    // The failure callback captures the local flag by reference, so changing failed later reaches
    // the button even through copies of these fields.
    MarkEatenButton::Fields fields{false, false, [&] { return failed; }, false};
    MarkEatenButton button(fields);
    owner = &button;
    QObject::connect(&button, &MarkEatenButton::markRequested, [&] {
        ++calls;
        MarkEatenButton::Fields running = fields;
        running.inFlight = true;
        // Fields are set from inside the signal, so the button has to cope with setFields while
        // its own click is still being handled.
        owner->setFields(running);
    });
    // Not armed: a drop of inFlight changes nothing.
    fields.inFlight = true;
    button.setFields(fields);
    fields.inFlight = false;
    // The same drop from true to false will settle the button further down; here it has no click
    // before it.
    button.setFields(fields);
    EXPECT_EQ(button.phase(), MarkEatenButton::Phase::idle);

    // The click arms the button. When inFlight then falls from true to false, the callback is
    // asked: it reports a failure, so the phase goes back to idle and the button is disarmed.
    button.click();
    EXPECT_EQ(calls, 1);
    button.click(); // disabled while sending
    EXPECT_EQ(calls, 1);
    fields.inFlight = true;
    button.setFields(fields);
    fields.inFlight = false;
    button.setFields(fields);
    EXPECT_EQ(button.phase(), MarkEatenButton::Phase::idle);
    EXPECT_FALSE(button.armed());

    // The same steps with the callback now reporting success end at eaten instead.
    failed = false;
    button.click();
    fields.inFlight = true;
    button.setFields(fields);
    fields.inFlight = false;
    button.setFields(fields);
    EXPECT_EQ(button.phase(), MarkEatenButton::Phase::eaten);
    // Passing forceEaten as false does not take back a success the button has already recorded.
    fields.forceEaten = false;
    button.setFields(fields);
    EXPECT_EQ(button.phase(), MarkEatenButton::Phase::eaten); // no way out

    fields.isDisabled = true;
    // A new button starts idle from the same fields, since the eaten phase was held by the first
    // button and not by its fields.
    MarkEatenButton disabled(fields);
    owner = &disabled;
    disabled.click();
    EXPECT_EQ(disabled.phase(), MarkEatenButton::Phase::idle);
    EXPECT_EQ(calls, 2);
    // isDisabled is still set in these fields, so this also shows that a forced eaten phase
    // applies to a disabled button.
    fields.forceEaten = true;
    EXPECT_EQ(MarkEatenButton(fields).phase(), MarkEatenButton::Phase::eaten);
}

TEST(AssistantPartRowViewTest, CommittedPlanCardTexts) {
    CommitMealPlanCard::Fields fields;
    // The payload holds the plan id, the date, the entry count and, as none here, the last
    // optional value.
    fields.payload = {"P", QStringLiteral("2025-03-04"), 3, std::nullopt};
    fields.canMarkAsEaten = true;
    auto d = CommitMealPlanCard::derive(fields);
    EXPECT_EQ(d.eyebrow, "PLANNED");
    EXPECT_EQ(d.dateLine, QStringLiteral("Planned for 2025-03-04"));
    EXPECT_EQ(d.accessibleLabel,
              "Plan added to your day. 3 items added to your day. For 2025-03-04.");
    EXPECT_TRUE(d.showsButton);
    // Only exactly 1 takes the singular. Zero and negative counts are written as they come and are
    // not clamped.
    for (const auto& [count, text] : {std::pair<qint64, const char*>{1, "1 item added to your day"},
                                      {0, "0 items added to your day"},
                                      {-2, "-2 items added to your day"}}) {
        fields.payload.entryCount = count;
        EXPECT_EQ(CommitMealPlanCard::derive(fields).countText, QString::fromLatin1(text));
    }
    // A null date leaves out the date line, and without the action the card shows its hint in
    // place of the button.
    fields.payload.planDate = QString();
    fields.canMarkAsEaten = false;
    d = CommitMealPlanCard::derive(fields);
    EXPECT_FALSE(d.dateLine);
    EXPECT_TRUE(d.showsHint);
    EXPECT_FALSE(d.showsButton);
    // A discarded plan wins over everything else: although the action is offered and the plan is
    // eaten, there is no button and no hint, and the spoken label shrinks to one phrase.
    fields.canMarkAsEaten = true;
    fields.isDiscarded = true;
    fields.isEaten = true;
    d = CommitMealPlanCard::derive(fields);
    EXPECT_EQ(d.eyebrow, "SUPERSEDED");
    EXPECT_TRUE(d.struckThrough);
    EXPECT_FALSE(d.showsHint);
    EXPECT_FALSE(d.showsButton);
    EXPECT_EQ(d.opacity, 0.55);
    EXPECT_EQ(d.accessibleLabel, "Plan superseded");
}

TEST(AssistantPartRowViewTest, Snapshots) {
    // Builds a tool part from JSON text. An empty text becomes no value at all, so a pending call
    // differs from one that finished with an empty object.
    const auto tool = [](const char* name, UIMessage::ToolState state, const QByteArray& output,
                         const QByteArray& input = {}) {
        std::optional<JSONValue> in;
        std::optional<JSONValue> out;
        if (!input.isEmpty())
            in = JSONValue::fromJson(JsonReader::parse(input));
        if (!output.isEmpty())
            out = JSONValue::fromJson(JsonReader::parse(output));
        return UIMessage::Part::tool("c1", name, state, in, out);
    };
    const QByteArray commit = R"({"planId":"P","entryCount":3})";
    const QByteArray dated = R"({"planDate":"2025-03-04"})";
    struct Shot {
        const char* name;
        UIMessage::Part part;
        const char* shows; // what the row says
    };
    // The expected text ties each picture to its state: the unknown tool brewCoffee is shown by
    // its own name, and the refusal has to show the computed 412 from its output.
    const Shot parts[] = {
        {"row-text",
         UIMessage::Part::text("t", "Here is **your plan** for today:\n\n- oats\n- eggs"),
         "your plan"},
        {"row-pending", tool("addMealEntries", UIMessage::ToolState::pending(), {}),
         "Working\u2026"},
        {"row-error", tool("addMealEntries", UIMessage::ToolState::error("Tool error"), {}),
         "Tool error"},
        {"row-placeholder", tool("brewCoffee", UIMessage::ToolState::complete(), "{}"),
         "brewCoffee"},
        {"row-caption", tool("commitMealPlan", UIMessage::ToolState::complete(), "{}"), "plan"},
        {"row-refusal",
         tool("updateFood", UIMessage::ToolState::complete(),
              R"({"error":"caloric_inconsistency","stated":250,"computed":412})", "{}"),
         "412"},
        {"row-reasoning", UIMessage::Part::reasoning("r", "Thinking about protein first.", false),
         "Thought for a moment"},
    };
    for (const Shot& shot : parts) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            AssistantPartRow row(only(shot.part));
            // The height is the row's own hint, so the picture follows the content while the width
            // stays fixed.
            const QImage image = Snapshot::render(&row, QSize(420, row.sizeHint().height()), scheme,
                                                  QString::fromLatin1(shot.name));
            expectShows(image, &row, {QString::fromUtf8(shot.shows)},
                        QString::fromLatin1(shot.name));
        }
    }
    // The committed plan card in each state.
    struct State {
        const char* name;
        bool button;
        bool eaten;
        bool discarded;
        bool inFlight;
        const char* shows; // the state the card says it is in
    };
    // The superseded state is also eaten, which is why the button check below can use button &&
    // !eaten without naming discarded. Its visible text is the count line, as the row of states
    // has to name something the card really shows.
    for (const State& s :
         {State{"plan-card-planned", true, false, false, false, "Mark all as eaten"},
          State{"plan-card-eaten", true, true, false, false, "Marked as eaten"},
          State{"plan-card-superseded", true, true, true, false, "3 items added to your day"},
          State{"plan-card-no-button", false, false, false, false, "3 items added to your day"}}) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
            for (const int width : {narrowCardWidth, cardWidth}) {
                CommitMealPlanCard::Fields fields;
                fields.payload = {"P", QStringLiteral("2025-03-04"), 3, std::nullopt};
                if (s.button)
                    fields.canMarkAsEaten = true;
                fields.isEaten = s.eaten;
                fields.isDiscarded = s.discarded;
                CommitMealPlanCard card(fields);
                // Qt gives -1 from heightForWidth when a widget's height does not depend on its
                // width, and then the size hint is used.
                const int height = card.heightForWidth(width) > 0 ? card.heightForWidth(width)
                                                                  : card.sizeHint().height();
                expectShows(
                    Snapshot::render(
                        &card, QSize(width, height), scheme,
                        QString::fromLatin1(s.name) +
                            (width == cardWidth ? QString() : QStringLiteral("-narrow"))),
                    &card,
                    {QStringLiteral("3 items added to your day"), QString::fromUtf8(s.shows)},
                    QString::fromLatin1(s.name));
                // Only a card given the action offers it.
                EXPECT_EQ(shownTexts(&card).contains(QStringLiteral("Mark all as eaten")),
                          s.button && !s.eaten)
                    << s.name;
            }
    }
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Nothing is connected to markRequested and no new fields are set after the click, so the
        // button stays in its sending state for the picture.
        MarkEatenButton::Fields fields{false, true, [] { return false; }, false};
        MarkEatenButton sending(fields);
        sending.click();
        expectShows(Snapshot::render(&sending, QSize(320, sending.sizeHint().height()), scheme,
                                     "mark-eaten-sending"),
                    &sending, {QStringLiteral("Marking as eaten")}, "mark-eaten-sending");
        // Needs a fresh button, because the phase of the one above has already moved on.
        fields.isDisabled = true;
        MarkEatenButton disabled(fields);
        expectShows(Snapshot::render(&disabled, QSize(320, disabled.sizeHint().height()), scheme,
                                     "mark-eaten-disabled"),
                    &disabled, {QStringLiteral("Mark all as eaten")}, "mark-eaten-disabled");
        EXPECT_FALSE(disabled.isEnabled());
    }
}

TEST(AssistantPartRowViewTest, RecipeAndUsdaCardTexts) {
    // After the method come the cooked weight, the ingredient count, then kcal, protein, carbs and
    // fat per 100 g. The fractional values test rounding: 452.6 gives 453, and halves go away from
    // zero, so 12.5 gives 13 and -0.5 gives -1.
    CommitRecipeOutput recipe{"r1", "Pie", QStringLiteral("baked"), 452.6, 5, 165, 12.5, 20, -0.5};
    auto r = CommitRecipeCard::derive({recipe});
    EXPECT_EQ(r.details, QStringLiteral("5 ingredients \u00B7 453g cooked \u00B7 baked"));
    // MacroFigures lists fat before carbs, unlike the recipe output, so the -1 stands in second
    // place.
    EXPECT_EQ(r.macros, (MacroFigures{13, -1, 20, 165}));
    EXPECT_EQ(r.accessibleLabel, QStringLiteral("Recipe Pie added to catalog. 5 ingredients, 453 "
                                                "grams cooked. Per 100 grams: 165 kilocalories."));
    // Zero ingredients and a null method vanish together with their separators, leaving only the
    // weight.
    recipe.ingredientCount = 0;
    recipe.cookingMethod = QString();
    EXPECT_EQ(CommitRecipeCard::derive({recipe}).details, QStringLiteral("453g cooked"));

    using Status = AutoAddUsdaFoodOutput::Status;
    // A null string and a missing query give the same wording without quotes. The query changes
    // only the subtitle; the spoken label stays the same with or without it.
    const struct {
        AutoAddUsdaFoodOutput food;
        const char* eyebrow;
        const char* subtitle;
        const char* label;
    } rows[] = {
        {{Status::added, "Rolled oats", QStringLiteral("oats")},
         "ADDED FROM USDA",
         "Ready to log for \"oats\".",
         "Added Rolled oats from USDA to the catalog, ready to log."},
        {{Status::added, "Rolled oats", QString()},
         "ADDED FROM USDA",
         "Ready to log.",
         "Added Rolled oats from USDA to the catalog, ready to log."},
        {{Status::confirmRequired, "Oats, raw", QStringLiteral("oats")},
         "USDA \u00B7 CONFIRM",
         "Use this USDA match for \"oats\"?",
         "USDA suggested Oats, raw. Confirm before adding."},
        {{Status::confirmRequired, "Oats, raw", std::nullopt},
         "USDA \u00B7 CONFIRM",
         "Use this USDA match?",
         "USDA suggested Oats, raw. Confirm before adding."},
    };
    for (const auto& row : rows) {
        const auto d = AutoAddUsdaFoodCard::derive({row.food});
        EXPECT_EQ(d.eyebrow, QString::fromUtf8(row.eyebrow));
        EXPECT_EQ(d.subtitle, QString::fromUtf8(row.subtitle));
        EXPECT_EQ(d.accessibleLabel, QString::fromUtf8(row.label));
    }
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        for (const int width : {narrowCardWidth, cardWidth}) {
            const QString suffix = width == cardWidth ? QString() : QStringLiteral("-narrow");
            // The long name is there to wrap, which makes the height depend on the width; each
            // picture therefore asks heightForWidth for its own width.
            const CommitRecipeOutput pie{"r1",
                                         "Overnight oats with berries and a long name to wrap",
                                         QStringLiteral("baked"),
                                         452.6,
                                         5,
                                         165,
                                         12.5,
                                         20,
                                         4};
            CommitRecipeCard recipeCard(CommitRecipeCard::Fields{pie});
            Snapshot::render(&recipeCard, QSize(width, recipeCard.heightForWidth(width)), scheme,
                             QStringLiteral("recipe-card") + suffix);
            // One row for each status is enough for the pictures, as the wording of all four was
            // compared above.
            for (const auto& row : {rows[0], rows[2]}) {
                AutoAddUsdaFoodCard card(AutoAddUsdaFoodCard::Fields{row.food});
                Snapshot::render(&card, QSize(width, card.heightForWidth(width)), scheme,
                                 (row.food.status == Status::added
                                      ? QStringLiteral("usda-card-added")
                                      : QStringLiteral("usda-card-confirm")) +
                                     suffix);
            }
        }
}

TEST(AssistantPartRowViewTest, LoggedEstimateCard) {
    CommitFoodEstimateOutput food;
    food.foodName = QStringLiteral("Chicken salad");
    food.mealType = QStringLiteral("lunch");
    // The macros are per 100 g, so a full portion of 200 g doubles them. Rounding comes after
    // scaling: 12.25 g of protein becomes 24.5 and then 25, whereas rounding first would give 24.
    food.fullQuantityG = 200;
    food.proteinPer100g = 12.25;
    food.carbsPer100g = 5;
    food.fatPer100g = 3;
    food.kcalPer100g = 150;
    auto d = CommitFoodEstimateCard::derive({food});
    EXPECT_EQ(d.eyebrow, QStringLiteral("LOGGED \u00B7 LUNCH"));
    EXPECT_EQ(
        d.accessibleLabel,
        QStringLiteral("Logged Chicken salad to lunch. Full portion about 200 grams: 25 grams "
                       "protein, 6 grams fat, 10 grams carbs, 300 kilocalories."));
    // Without items the card lists none, yet the full portion figures are still derived.
    EXPECT_TRUE(d.items.isEmpty());
    EXPECT_EQ(EstimateTwoRowMacros::derive(d.macros).fullPortion, (MacroFigures{25, 6, 10, 300}));
    // A null meal removes the separator too, so the heading is just the first word.
    food.mealType = QString();
    EstimateItem chicken;
    chicken.name = QStringLiteral("Grilled chicken breast, sliced, with a long description");
    // An item's weight is rounded to whole grams with halves going up, so 120.5 shows as 121g.
    chicken.amountG = 120.5;
    EstimateItem leaves;
    leaves.name = QStringLiteral("Leaves");
    leaves.amountG = 60;
    food.items = {chicken, leaves};
    d = CommitFoodEstimateCard::derive({food});
    EXPECT_EQ(d.eyebrow, QStringLiteral("LOGGED"));
    EXPECT_EQ(d.items.first().weight, QStringLiteral("121g"));
    // Only the full quantity is given here, and 212.5 becomes 213 in the label.
    EXPECT_EQ(EstimateTwoRowMacros::derive({{}, {}, 212.5}).fullPortionLabel,
              QStringLiteral("FULL PORTION (~213g)"));
    // In a card as narrow as the chat column of the smallest window, too,
    // every text is whole or cut at its end.
    renderBoth(QStringLiteral("estimate-card"),
               [&] { return new CommitFoodEstimateCard(CommitFoodEstimateCard::Fields{food}); });
}

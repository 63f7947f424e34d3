// The stand-in backend with its demo week and card tools on: the seeded day
// as the app reads it, the routes that change the day, and every scripted
// phrase streamed over HTTP.

#include "BackendCallsTest.h"
#include "ScriptedAssistant.h"
#include "chat/ReminderID.h"
#include "day/DayGap.h"
#include "day/DayScreenModel.h"
#include "day/DayState.h"
#include "net/JsonReader.h"
#include "support/QtPrinters.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace {

// One streamed answer, read frame by frame.
struct Stream {
    // The frames in arrival order, without the closing [DONE] marker, which only sets done. The
    // helpers below search this list by the frame's type member: a tool call is found by its
    // tool-input-start, its result by tool-output-available, and the answer's words by joining the
    // text-delta frames.
    QList<QJsonObject> frames;
    bool done = false;

    QStringList types() const {
        QStringList out;
        for (const QJsonObject& frame : frames)
            out.append(frame["type"].toString());
        return out;
    }
    QStringList toolNames() const {
        QStringList out;
        for (const QJsonObject& frame : frames) {
            if (frame["type"] == "tool-input-start")
                out.append(frame["toolName"].toString());
        }
        return out;
    }
    qsizetype count(const QString& type) const { return types().count(type); }
    QString text() const {
        QString out;
        for (const QJsonObject& frame : frames) {
            if (frame["type"] == "text-delta")
                out += frame["delta"].toString();
        }
        return out;
    }
    // Searches from the end, so with several tool calls the result that came last wins. With no
    // output frame it returns a null value; indexing that gives undefined and the conversions give
    // zero or empty, so a caller that must tell a missing plan from an empty one checks
    // toolNames() as well.
    QJsonValue lastOutput() const {
        for (qsizetype i = frames.size() - 1; i >= 0; --i) {
            if (frames[i]["type"] == "tool-output-available")
                return frames[i]["output"];
        }
        return {};
    }
};

// Accounts here get the demo week, and the day lists how tool results are displayed. The tests
// lean on the seeded state of today: breakfast done, lunch skipped, one workout logged, the
// evening checkup in progress and one catch-up snack waiting.
class DemoDayRoutesTest : public BackendCallsTest {
protected:
    DemoDayRoutesTest()
        : BackendCallsTest(/*seedDemoDays=*/true, /*toolDisplayCards=*/true) {}

    QString daysAgo(int n) const {
        return QDate::fromString(today, "yyyy-MM-dd").addDays(-n).toString("yyyy-MM-dd");
    }

    // Sends one user message and reads the whole answer before returning. The body is split at
    // line breaks and empty lines are dropped; each remaining line but the closing marker is taken
    // to be a frame whose first six characters are the prefix "data: ", and the rest is parsed as
    // JSON. A line that is not JSON becomes an empty frame with no type, so the counts by type
    // pass over it.
    Stream chat(const std::string& token, const QString& id, const QJsonArray& parts,
                const QString& date = {}) {
        const QJsonObject body{
            {"date", date.isEmpty() ? today : date},
            {"messages", QJsonArray{QJsonObject{{"id", id}, {"role", "user"}, {"parts", parts}}}}};
        const Answer answer = call("POST", "/api/chat", body, token);
        EXPECT_EQ(answer.status, 200) << answer.body;
        Stream stream;
        for (const QString& line :
             QString::fromStdString(answer.body).split('\n', Qt::SkipEmptyParts)) {
            if (line == "data: [DONE]")
                stream.done = true;
            else
                stream.frames.append(QJsonDocument::fromJson(line.mid(6).toUtf8()).object());
        }
        return stream;
    }
    // The message id is built from the words and the date, so saying the same thing twice for one
    // date sends the same id; the "fail turn" test uses that as a retry. A test that wants the
    // same words as a new turn calls chat() with an id of its own.
    Stream say(const std::string& token, const QString& text, const QString& date = {}) {
        return chat(token, "U-" + text + date,
                    QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}, date);
    }
    QJsonObject slot(const std::string& token, const QString& slotId) {
        for (const QJsonValue& slot : day(token, today)["slots"].toArray()) {
            if (slot["slotId"] == slotId)
                return slot.toObject();
        }
        return {};
    }

    QJsonArray entries(const std::string& token, const QString& date) {
        return day(token, date)["plan"].toObject()["entries"].toArray();
    }
    // Looks through the day's slots first, then the catch-up list, and returns the state of the
    // first match. An id found in neither gives an empty string, which equals no state the tests
    // expect, so a misspelt id fails the comparison.
    QString slotState(const std::string& token, const QString& slotId) {
        const QJsonObject state = day(token, today);
        for (const char* list : {"slots", "catchUpSlots"}) {
            for (const QJsonValue& slot : state[list].toArray()) {
                if (slot["slotId"] == slotId)
                    return slot["state"].toString();
            }
        }
        return {};
    }
};

TEST_F(DemoDayRoutesTest, ANewAccountGetsALivedInWeekThatTheAppReads) {
    const std::string token = signIn("ada@example.com");
    const QJsonObject json = day(token, today);
    const DayState state = DayState::fromJson(JsonReader(json));

    ASSERT_TRUE(state.slots_);
    QSet<QString> types, states;
    for (const QJsonValue& slot : json["slots"].toArray()) {
        types.insert(slot["slotType"].toString());
        states.insert(slot["state"].toString());
    }
    // Every kind the app knows (its own tests cover a kind it does not).
    EXPECT_EQ(types, QSet<QString>({"checkup", "meal", "training"}));
    EXPECT_EQ(states, QSet<QString>({"done", "skipped", "upcoming", "in_progress"}));
    EXPECT_EQ(state.slots_->size(), 8); // the structure's seven and today's snack
    EXPECT_TRUE(std::any_of(state.slots_->begin(), state.slots_->end(),
                            [](const DaySlotInstance& slot) { return slot.checkupSlotKey; }));
    ASSERT_TRUE(state.catchUpSlots);
    EXPECT_EQ(state.catchUpSlots->size(), 1);
    EXPECT_EQ(state.daySettled, false);
    EXPECT_EQ(state.streak.current, 3);
    // The tools after which the app reloads the day: its own list, which a
    // list sent replaces, and the day type's switch.
    QSet<QString> refresh = defaultRefreshToolNames();
    refresh.insert("setDayType");
    ASSERT_TRUE(state.refreshOnToolCalls);
    EXPECT_EQ(QSet<QString>(state.refreshOnToolCalls->begin(), state.refreshOnToolCalls->end()),
              refresh);

    const QJsonArray plan = json["plan"].toObject()["entries"].toArray();
    // The exact counts matter to other tests too: the portions test needs entries without amountG,
    // and the card test needs an entry that is still unverified.
    EXPECT_EQ(std::count_if(plan.begin(), plan.end(),
                            [](const QJsonValue& e) { return e["verified"].toBool(); }),
              1);
    EXPECT_EQ(std::count_if(plan.begin(), plan.end(),
                            [](const QJsonValue& e) { return !e.toObject().contains("amountG"); }),
              2);
    EXPECT_TRUE(std::any_of(plan.begin(), plan.end(),
                            [](const QJsonValue& e) { return e["mealType"] == "brunch"; }));
    EXPECT_TRUE(json["plan"].toObject().contains("unverifiedTotals"));

    ASSERT_EQ(state.availableTargetTypes.size(), 2);
    EXPECT_EQ(json["availableTargetTypes"][0]["id"], "default");
    EXPECT_EQ(json["availableTargetTypes"][0]["inferOnTraining"], true);
    EXPECT_EQ(json["activeTargetSource"], "inferred"); // today has training
    EXPECT_TRUE(state.checkupFieldDefs);
    ASSERT_TRUE(state.checkup); // today's checkup waits for answers
    EXPECT_EQ(state.checkup->pendingMandatoryKeys, (QList<QString>{"sleep", "energy"}));
    EXPECT_FALSE(day(token, daysAgo(1)).contains("checkup"));
    // No coach sheet is connected yet (the account offers "Connect Google"),
    // so the drawer claims no sync.
    EXPECT_FALSE(state.sheetSync);
    EXPECT_TRUE(state.latestWeight);
    ASSERT_TRUE(state.training);
    EXPECT_EQ(state.training->size(), 1);
    ASSERT_TRUE(state.toolDisplay);
    EXPECT_EQ(state.toolDisplay->size(), 20);
    EXPECT_EQ(state.toolDisplay->value("searchFoods"), "card");
    EXPECT_EQ(state.toolDisplay->value("proposeFoodAdd"), "card");
    EXPECT_TRUE(state.remainingKcal);
    EXPECT_EQ(json["gender"], "female");

    // Past days: meals and training, no slots.
    const QJsonObject yesterday = day(token, daysAgo(1));
    EXPECT_EQ(yesterday["slots"].toArray().size(), 0);
    EXPECT_EQ(yesterday["plan"].toObject()["entries"].toArray().size(), 5);
    EXPECT_EQ(yesterday["training"].toArray().size(), 1);

    // History: today and four past days with totals, targets, weight,
    // training, and two open plans: today's dinner and four days ago.
    const QJsonArray threads =
        call("GET", "/api/chat/threads", {}, token).json["threads"].toArray();
    // Threads come newest first, one per day: index 0 is today, 1 is yesterday and 4 the day four
    // days back. Other tests take threads[0] as today's thread on the strength of this order.
    ASSERT_EQ(threads.size(), 5);
    EXPECT_EQ(threads[0]["threadLocalDate"], daysAgo(0));
    EXPECT_TRUE(threads[0]["hasOpenPlan"].toBool());
    EXPECT_EQ(threads[1]["threadLocalDate"], daysAgo(1));
    EXPECT_EQ(threads[1]["weightKg"], 72.6);
    EXPECT_EQ(threads[1]["training"][0]["type"], "Running");
    EXPECT_TRUE(threads[1].toObject().contains("targets"));
    EXPECT_EQ(std::count_if(threads.begin(), threads.end(),
                            [](const QJsonValue& t) { return t["hasOpenPlan"].toBool(); }),
              2);
    EXPECT_EQ(threads[4]["openPlan"]["kind"], "meal_plan");
}

// The cases run in the order listed against one account, and the checks after the loop read the
// state they add up to. Dinner is first moved and then resized by the same id, and both repeats
// that succeed aim at tomorrow, so reordering or dropping a case can change what the later checks
// must expect.
TEST_F(DemoDayRoutesTest, DayRoutesAnswerAndChangeTheDay) {
    const std::string token = signIn("ada@example.com");
    const QString tomorrow =
        QDate::fromString(today, "yyyy-MM-dd").addDays(1).toString("yyyy-MM-dd");
    const QString dinnerId = [&] {
        for (const QJsonValue& entry : entries(token, today)) {
            if (entry["mealType"] == "dinner")
                return entry["id"].toString();
        }
        return QString();
    }();
    ASSERT_FALSE(dinnerId.isEmpty());

    struct Case {
        const char* what;
        std::string path;
        QJsonObject body;
        QJsonObject expected; // members the answer must hold
    };
    const std::vector<Case> cases = {
        {"skip",
         "/api/tools/skip-slot",
         {{"slotId", "slot-breakfast"}, {"date", today}},
         {{"skipped", true}, {"slotId", "slot-breakfast"}, {"date", today}}},
        {"skip catch-up",
         "/api/tools/skip-slot",
         {{"slotId", "slot-demo-snack"}, {"date", today}},
         {{"skipped", true}}},
        {"unskip",
         "/api/tools/unskip-slot",
         {{"slotId", "slot-lunch"}, {"date", today}},
         {{"unskipped", true}, {"slotId", "slot-lunch"}}},
        {"unknown slot",
         "/api/tools/skip-slot",
         {{"slotId", "slot-nope"}, {"date", today}},
         error("slot_not_found")},
        {"repeat",
         "/api/tools/repeat-day",
         {{"sourceDate", daysAgo(1)}, {"targetDate", tomorrow}},
         {{"copied", 5}, {"sourceDate", daysAgo(1)}, {"targetDate", tomorrow}}},
        {"repeat empty day",
         "/api/tools/repeat-day",
         {{"sourceDate", daysAgo(9)}, {"targetDate", tomorrow}},
         {{"copied", 0}}},
        {"repeat bad date",
         "/api/tools/repeat-day",
         {{"sourceDate", "yesterday"}, {"targetDate", tomorrow}},
         error("invalid_date")},
        {"move",
         "/api/tools/update-meal-entries",
         {{"edits", QJsonArray{QJsonObject{{"id", dinnerId},
                                           {"changes", QJsonObject{{"mealType", "lunch"}}}}}}},
         {{"ok", true}, {"updatedCount", 1}}},
        {"amount",
         "/api/tools/update-meal-entries",
         {{"edits",
           QJsonArray{QJsonObject{{"id", dinnerId}, {"changes", QJsonObject{{"amountG", 200}}}}}}},
         {{"updatedCount", 1}}},
        {"unknown entry",
         "/api/tools/update-meal-entries",
         {{"edits",
           QJsonArray{QJsonObject{{"id", "nope"}, {"changes", QJsonObject{{"amountG", 200}}}}}}},
         {{"ok", true}, {"updatedCount", 0}}},
        {"day type",
         "/api/tools/set-day-type",
         {{"targetTypeId", "rest"}, {"date", today}},
         {{"ok", true}, {"localDate", today}, {"targetTypeId", "rest"}, {"source", "explicit"}}},
    };
    // Only the listed members are compared, so an answer may carry more than a case names. A
    // refusal also comes with status 200, which is why the status check is the same for slot-nope
    // and for the valid requests. A member missing from the answer reads as undefined and fails
    // against the expected value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = call("POST", c.path, c.body, token);
        EXPECT_EQ(answer.status, 200);
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(answer.json[it.key()], it.value())
                << it.key().toStdString() << " in " << answer.body;
    }

    // Breakfast has food eaten: a skip does not hide it.
    EXPECT_EQ(slotState(token, "slot-breakfast"), "done");
    // Skipped, the catch-up slot no longer waits.
    EXPECT_EQ(day(token, today)["catchUpSlots"].toArray().size(), 0);
    EXPECT_EQ(slotState(token, "slot-lunch"), "upcoming"); // unskipped, and the move is planned
    // Five, not ten or zero: repeating yesterday copied its five entries, and the repeat from an
    // empty day added nothing and did not clear what was there.
    EXPECT_EQ(entries(token, tomorrow).size(), 5);
    const QJsonObject state = day(token, today);
    EXPECT_EQ(state["activeTargetSource"], "explicit");
    EXPECT_EQ(state["activeTargetType"]["id"], "rest");
    const QJsonArray plan = state["plan"].toObject()["entries"].toArray();
    const auto moved = std::find_if(plan.begin(), plan.end(),
                                    [&](const QJsonValue& e) { return e["id"] == dinnerId; });
    ASSERT_NE(moved, plan.end());
    EXPECT_EQ(moved->toObject()["mealType"], "lunch");
    EXPECT_EQ(moved->toObject()["amountG"], 200);

    // Deleting the moved entry, then the same id again.
    const QJsonObject remove{{"ids", QJsonArray{dinnerId}}};
    // The first delete removes the entry and counts 1. The second finds nothing and reports 0
    // rather than an error, so a repeated delete is a plain no-op.
    EXPECT_EQ(call("POST", "/api/tools/delete-meal-entries", remove, token).json["deletedCount"],
              1);
    EXPECT_EQ(call("POST", "/api/tools/delete-meal-entries", remove, token).json["deletedCount"],
              0);
    // Unlike an unknown slot, which gives an error object with status 200, an unknown day type is
    // refused with status 400.
    EXPECT_EQ(
        call("POST", "/api/tools/set-day-type", {{"targetTypeId", "nope"}, {"date", today}}, token)
            .status,
        400);
}

// Portions for the meal's entries that have no amount, and only those.
TEST_F(DemoDayRoutesTest, PortionsAreProposedForTheUnsizedEntriesOfOneMeal) {
    const std::string token = signIn("ada@example.com");
    // Built by the rule the test expects of the route: dinner entries without amountG, in the
    // day's order. The request names the meal "Dinner" with a capital while entries store
    // "dinner", so the match has to ignore case.
    QStringList unsized;
    for (const QJsonValue& entry : entries(token, today)) {
        if (entry["mealType"] == "dinner" && !entry.toObject().contains("amountG"))
            unsized.append(entry["id"].toString());
    }
    ASSERT_FALSE(unsized.isEmpty());
    const Answer answer = call("POST", "/api/tools/propose-meal-plan",
                               {{"date", today}, {"mealType", "Dinner"}}, token);
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.json["feasible"].isBool());
    QStringList proposed;
    for (const QJsonValue& proposal : answer.json["proposals"].toArray()) {
        proposed.append(proposal["entryId"].toString());
        EXPECT_GT(proposal["amountG"].toDouble(), 0);
    }
    // Order counts too: the proposals must follow the day's entry order. An entry that has an
    // amount, or one from another meal, would show up here as an extra id.
    EXPECT_EQ(proposed, unsized);
    EXPECT_EQ(call("POST", "/api/tools/propose-meal-plan",
                   {{"date", "soon"}, {"mealType", "dinner"}}, token)
                  .json["error"]
                  .toString(),
              QStringLiteral("invalid_date"));
}

// The phrases go to one account in this order, and several of them change it: they log a weight,
// save a recipe, commit a plan, switch the day type. A case can depend on what ran before it. The
// phrase "search foods" counts 1 match only while the recipe is not yet saved, and gets 2 when it
// is said again at the end.
TEST_F(DemoDayRoutesTest, EveryPhraseStreamsItsTools) {
    const std::string token = signIn("ada@example.com");
    struct Case {
        QString phrase;
        QStringList tools;  // tool calls, in order
        int toolErrors = 0; // tool-output-error frames
        QString textHolds;  // a piece of the streamed text
    };
    const std::vector<Case> cases = {
        {"slow please", {}, 0, "end of the slow answer"},
        {"show activity", {"searchFoods", "searchFoods", "logWeight"}, 0, "**Eggs**"},
        {"show my meal plan", {"getMealPlan"}, 0, "planned"},
        // Before the estimate below is logged to dinner, the one meal open.
        {"plan my day", {"proposeMealPlan"}, 0, "Save it"},
        {"search oats", {"searchFoods", "searchFoods", "searchFoods"}, 1, "Found oats"},
        {"search foods", {"searchFoods"}, 0, "1 food matches."},
        {"usda add", {"autoAddUsdaFood", "autoAddUsdaFood"}, 0, "Added kiwi"},
        {"log estimate", {"commitFoodEstimate"}, 0, "lasagne"},
        {"save recipe", {"commitRecipe"}, 0, "Chicken rice bowl"},
        {"commit plan", {"commitMealPlan"}, 0, "Added 2 planned"},
        {"broken tools", {"getTodayTotals", "summariseWeek", "searchFoods", "updateFood"}, 1, ""},
        {"broken totals", {"getTodayTotals"}, 0, "malformed"},
        {"today totals", {"getTodayTotals"}, 0, "So far"},
        {"totals", {"getTodayTotals"}, 0, "So far"},
        {"set day type", {"setDayType"}, 0, "Rest day"},
        {"set my targets", {"setMacroTargets"}, 0, "2190 kcal"},
        {"update food", {"updateFood"}, 0, "Updated Rolled oats"},
        {"move entry", {"updateMealEntries"}, 0, "Moved 1"},
        {"mark as eaten", {"verifyMealEntries"}, 0, "Marked as eaten"},
        {"log 2 eggs", {"addMealEntries"}, 0, "Done."},
        {"switch language", {"proposeLanguagePreference"}, 0, "Spanish"},
        {"remove food", {"deactivateFood"}, 0, "Removed"},
        {"delete entries", {"deleteMealEntries"}, 0, "of today's planned entries"},
        {"estimate curry", {"proposeFoodEstimate"}, 0, "curry"},
        {"recipe preview", {"proposeRecipe"}, 0, "preview"},
        {"add food", {"proposeFoodAdd"}, 0, "Check the card"},
        {"hello", {}, 0, "I can plan your day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase.toStdString());
        const Stream stream = say(token, c.phrase);
        EXPECT_TRUE(stream.done);
        EXPECT_EQ(stream.toolNames(), c.tools);
        EXPECT_EQ(stream.count("tool-output-error"), c.toolErrors);
        // Each started call must end once, in a result or an error. For "search oats" that is
        // three calls with one error frame, so two results: 2 + 1 = 3.
        EXPECT_EQ(stream.count("tool-output-available") + stream.count("tool-output-error"),
                  c.tools.size());
        // A failed tool is not a failed turn: tool-output-error frames are allowed as the case
        // states, but an error frame is not, and the turn still ends with one finish frame.
        EXPECT_EQ(stream.count("error"), 0);
        EXPECT_EQ(stream.count("finish"), 1);
        EXPECT_TRUE(stream.text().contains(c.textHolds)) << stream.text().toStdString();
        // An answer is a template whose placeholders are filled from tool output; a leftover one
        // means that its name matched nothing in that output.
        EXPECT_FALSE(stream.text().contains("{output.")) << stream.text().toStdString();
    }

    // What the phrases did to the day.
    const QJsonObject state = day(token, today);
    const QJsonArray plan = state["plan"].toObject()["entries"].toArray();
    const qsizetype snacks = std::count_if(plan.begin(), plan.end(), [](const QJsonValue& e) {
        return e["mealType"] == "snack" && e["food"]["name"] != "Greek yogurt";
    });
    EXPECT_GE(snacks, 1); // the committed almonds
    EXPECT_EQ(state["latestWeight"]["weightKg"], 72.3);
    // The search reads the catalogue, which now holds the saved recipe too.
    EXPECT_EQ(say(token, "search foods").lastOutput()["count"], 2);
}

// A count in a scripted answer takes the word for it: never "food(s)".
TEST(ScriptedAnswerTextTest, ACountReadsInTheSingularOrThePlural) {
    // Two placeholder forms on the same value: the plain one prints the number, the one with two
    // wordings after colons picks the first for 1 and the second otherwise, zero included.
    const QString text = QStringLiteral("{output.count} {output.count:food matches:foods match}.");
    const struct {
        QJsonObject output;
        QString filled;
    } cases[] = {
        {{{"count", 1}}, "1 food matches."},
        {{{"count", 2}}, "2 foods match."},
        {{{"count", 0}}, "0 foods match."},
        {{}, text}, // no such value: left as it stands
    };
    // Needs no backend, since fill() takes the template and the output and returns the text. For
    // the empty output both placeholders stay as written, which is what lets the stream tests spot
    // an unfilled one by searching the text for its opening characters.
    for (const auto& c : cases)
        EXPECT_EQ(localbackend::ScriptedAssistant::fill(text, c.output), c.filled);
    // An amount left or over: its size, and the words for its side.
    const QString left = QStringLiteral("{output.left|g to go|g over}.");
    // With bars instead of colons the value's sign picks the words and its size is printed: -11.3
    // gives "11.3 g over", while 0 belongs to the first side and reads "0 g to go".
    const struct {
        double value;
        QString filled;
    } sides[] = {{11.3, "11.3 g to go."}, {0, "0 g to go."}, {-11.3, "11.3 g over."}};
    for (const auto& c : sides)
        EXPECT_EQ(localbackend::ScriptedAssistant::fill(left, {{"left", c.value}}), c.filled);
    const QString images = QStringLiteral("Got {imageCount} {imageCount:image:images}.");
    EXPECT_EQ(localbackend::ScriptedAssistant::fillCount(images, QStringLiteral("imageCount"), 1),
              QStringLiteral("Got 1 image."));
    EXPECT_EQ(localbackend::ScriptedAssistant::fillCount(images, QStringLiteral("imageCount"), 3),
              QStringLiteral("Got 3 images."));
}

TEST_F(DemoDayRoutesTest, SpecialMessagesAndOneOffEffects) {
    const std::string token = signIn("ada@example.com");

    // Images: counted back; the stored message keeps its r2:// parts.
    const QJsonObject image{{"type", "file"}, {"mediaType", "image/jpeg"}, {"url", "r2://img/a"}};
    const Stream photos =
        chat(token, "U-photos",
             QJsonArray{image, image, QJsonObject{{"type", "text"}, {"text", "lunch"}}});
    EXPECT_TRUE(photos.text().contains("Got 2 images.")) << photos.text().toStdString();
    const QJsonArray threads =
        call("GET", "/api/chat/threads", {}, token).json["threads"].toArray();
    ASSERT_FALSE(threads.isEmpty());
    const QJsonArray messages =
        call("GET", "/api/chat/threads/" + threads[0]["id"].toString().toStdString() + "/messages",
             {}, token)
            .json["messages"]
            .toArray();
    // Today's thread: the demo's two messages, then the photos turn.
    ASSERT_EQ(messages.size(), 4);
    // Index 2 is the user's half of the photos turn and part 1 its second image; the text is part
    // 2.
    EXPECT_EQ(messages[2]["parts"][1]["url"], "r2://img/a");

    // Barcodes: 8 to 14 digits, not 7 or 15.
    EXPECT_TRUE(say(token, "scanned 5901234123457").text().contains("barcode 5901234123457"));
    // Eight digits and the 13 above lie within the range; seven and fifteen lie just outside it.
    // The phrase above also shows that the number is found among other words.
    EXPECT_TRUE(say(token, "12345678").text().contains("barcode 12345678"));
    EXPECT_FALSE(say(token, "1234567").text().contains("barcode"));
    EXPECT_FALSE(say(token, "123456789012345").text().contains("barcode"));

    // "fail turn": an error frame the first time, an answer on the retry.
    const Stream first = say(token, "fail turn");
    // The failed turn has an error frame and no finish frame, yet the stream still closes with its
    // [DONE] marker. Saying the same words again sends the same message id, and this time the turn
    // finishes with no error.
    EXPECT_EQ(first.count("error"), 1);
    EXPECT_EQ(first.count("finish"), 0);
    EXPECT_TRUE(first.done);
    const Stream retry = say(token, "fail turn");
    EXPECT_EQ(retry.count("error"), 0);
    EXPECT_EQ(retry.count("finish"), 1);

    // Settling the day.
    EXPECT_EQ(day(token, today)["daySettled"], false);
    say(token, "settle my day");
    EXPECT_EQ(day(token, today)["daySettled"], true);
}

TEST_F(DemoDayRoutesTest, CardActionsActOnTheStoreAndShowInHistory) {
    const std::string token = signIn("ada@example.com");
    // A card action points at its tool call by thread, message and call id. The message id comes
    // from the stream's first frame, the call id from the tool-input-start frame, and the thread
    // id from the thread list, where today's thread comes first.
    const Stream proposal = say(token, "plan my day");
    const QString messageId = proposal.frames.first()["messageId"].toString();
    QString callId;
    for (const QJsonObject& frame : proposal.frames) {
        if (frame["type"] == "tool-input-start")
            callId = frame["toolCallId"].toString();
    }
    const QJsonArray threads =
        call("GET", "/api/chat/threads", {}, token).json["threads"].toArray();
    ASSERT_EQ(threads[0]["threadLocalDate"], today);
    const QString threadId = threads[0]["id"].toString();
    // Builds the reference a card sends along with an action. The action id is made from its type,
    // so "markEaten" and "discarded" get different ids and are kept as two actions.
    auto chatRef = [&](const QString& type) {
        return QJsonObject{{"threadId", threadId},
                           {"messageId", messageId},
                           {"toolCallId", callId},
                           {"action", QJsonObject{{"id", "A-" + type}, {"type", type}}},
                           {"source", "ios"}};
    };
    // Reads the recorded actions back through the history route, so the checks see what was stored
    // and not just what the action's answer claimed. The proposal is the latest turn, so its part
    // is in the last message; with no matching call id the list is empty.
    auto actions = [&] {
        const QJsonArray messages =
            call("GET", "/api/chat/threads/" + threadId.toStdString() + "/messages", {}, token)
                .json["messages"]
                .toArray();
        for (const QJsonValue& part : messages.last()["parts"].toArray()) {
            if (part["toolCallId"] == callId) {
                EXPECT_EQ(part["type"], "tool-proposeMealPlan");
                return part["actions"].toArray();
            }
        }
        return QJsonArray();
    };

    // Eating a planned entry through the card records the action on the part.
    const QString planned = entries(token, today).at(1)["id"].toString();
    const Answer eaten =
        call("POST", "/api/tools/verify-meal-entries",
             {{"ids", QJsonArray{planned}}, {"chatRef", chatRef("markEaten")}}, token);
    EXPECT_EQ(eaten.json["verifiedCount"], 1);
    EXPECT_TRUE(entries(token, today).at(1)["verified"].toBool());
    ASSERT_EQ(actions().size(), 1);
    EXPECT_EQ(actions().at(0)["type"], "markEaten");
    EXPECT_EQ(actions().at(0)["status"], "done");

    // A dismissal goes through the record route alone.
    EXPECT_EQ(call("POST", "/api/chat/record-tool-action", chatRef("discarded"), token).json["ok"],
              true);
    ASSERT_EQ(actions().size(), 2);
    EXPECT_EQ(actions().at(1)["type"], "discarded");

    // Someone else's reference changes nothing.
    call("POST", "/api/chat/record-tool-action", chatRef("discarded"), signIn("bob@example.com"));
    // Read back as the owner: the second account sent a reference that exists, and the list still
    // holds just the two earlier actions.
    EXPECT_EQ(actions().size(), 2);
}

TEST_F(DemoDayRoutesTest, APlanLeavesASkippedMealAloneAndMarkingItEatenClosesItsMeals) {
    const std::string token = signIn("ada@example.com");
    // The test stands on this seeded state: the plan below offers two lunch foods, and they have
    // to be dropped because lunch is skipped.
    ASSERT_EQ(slotState(token, "slot-lunch"), "skipped");
    // The day's plan, saved, then saved again and marked eaten from a new
    // proposal, as "plan my day", "Save plan" and "Mark all as eaten" do.
    const QJsonArray meals{
        QJsonObject{{"foodId", "food-oats"}, {"mealType", "breakfast"}, {"amountG", 80}},
        QJsonObject{{"foodId", "food-banana"}, {"mealType", "pre-workout"}, {"amountG", 120}},
        QJsonObject{{"foodId", "food-chicken"}, {"mealType", "lunch"}, {"amountG", 180}},
        QJsonObject{{"foodId", "food-rice"}, {"mealType", "lunch"}, {"amountG", 250}},
        QJsonObject{{"foodId", "food-salmon"}, {"mealType", "dinner"}, {"amountG", 160}},
        QJsonObject{{"foodId", "food-potato"}, {"mealType", "dinner"}, {"amountG", 300}},
        QJsonObject{{"foodId", "food-olive-oil"}, {"mealType", "dinner"}, {"amountG", 10}}};
    const Answer saved =
        call("POST", "/api/tools/commit-meal-plan", {{"planDate", today}, {"meals", meals}}, token);
    ASSERT_EQ(saved.status, 200) << saved.body;
    // Saving the same plan again must not leave two open copies of dinner. The ids verified below
    // come from this second answer, so a dinner entry left open from the first commit or from the
    // seed would fail the loop at the end.
    const Answer again =
        call("POST", "/api/tools/commit-meal-plan", {{"planDate", today}, {"meals", meals}}, token);
    const QJsonArray ids = again.json["entryIds"].toArray();
    ASSERT_FALSE(ids.isEmpty()) << again.body;
    EXPECT_EQ(
        call("POST", "/api/tools/verify-meal-entries", {{"ids", ids}}, token).json["verifiedCount"],
        ids.size());

    // The skipped lunch took nothing and stays skipped; the day's eaten
    // total holds no lunch.
    const QJsonObject state = day(token, today);
    // Recomputes the day's total from its entries: kcal per 100 g times grams over 100, so 80 g at
    // 350 kcal gives 280. The sum is rounded once at the end; rounding each entry could drift away
    // from the route's figure. An entry without amountG reads as 0 and adds nothing.
    double eatenKcal = 0;
    for (const QJsonValue& entry : state["plan"]["entries"].toArray()) {
        EXPECT_NE(entry["mealType"].toString(), "lunch")
            << entry["food"]["name"].toString().toStdString();
        if (entry["verified"].toBool())
            eatenKcal +=
                entry["food"]["kcalPer100g"].toDouble() * entry["amountG"].toDouble() / 100;
    }
    EXPECT_EQ(state["totals"]["kcal"].toInteger(), std::llround(eatenKcal));
    EXPECT_EQ(slotState(token, "slot-lunch"), "skipped");
    // The dinner the plan replaced holds nothing still open: it is done.
    EXPECT_EQ(slotState(token, "slot-dinner"), "done");
    for (const QJsonValue& entry : state["plan"]["entries"].toArray()) {
        if (entry["mealType"] == "dinner") {
            EXPECT_TRUE(entry["verified"].toBool())
                << entry["food"]["name"].toString().toStdString();
        }
    }
}

TEST_F(DemoDayRoutesTest, TheMealPlanReplyCallsPlannedWhatIsNotYetEaten) {
    const std::string token = signIn("ada@example.com");
    // What the day route holds as planned, summed as the plan card sums it.
    const auto plannedKcal = [&] {
        // Takes unverified entries only, and entries without an amount add 0. The lambda reads the
        // day afresh on each call, so it can be used both before and after the entries are
        // verified.
        double kcal = 0;
        for (const QJsonValue& entry : entries(token, today)) {
            if (!entry["verified"].toBool())
                kcal += entry["food"]["kcalPer100g"].toDouble() * entry["amountG"].toDouble() / 100;
        }
        return std::llround(kcal);
    };
    const qint64 planned = plannedKcal();
    // Guards the test: with nothing planned at the start, both replies would say 0 and the change
    // would show nothing.
    ASSERT_GT(planned, 0);
    EXPECT_EQ(say(token, "show my meal plan").text(),
              QStringLiteral("That's today's plan: %1 kcal planned.").arg(planned));

    // Everything eaten: nothing is planned any more.
    QJsonArray ids;
    // The list takes in the entry already eaten as well; verifying it again must not bring
    // anything back to planned.
    for (const QJsonValue& entry : entries(token, today))
        ids.append(entry["id"]);
    call("POST", "/api/tools/verify-meal-entries", {{"ids", ids}}, token);
    ASSERT_EQ(plannedKcal(), 0);
    EXPECT_EQ(say(token, "get meal plan").text(), "That's today's plan: 0 kcal planned.");
}

TEST_F(DemoDayRoutesTest, TheSeededHistorySaysWhatItsDayHolds) {
    const std::string token = signIn("ada@example.com");
    QString threadId;
    for (const QJsonValue& thread :
         call("GET", "/api/chat/threads", {}, token).json["threads"].toArray()) {
        if (thread["threadLocalDate"] == daysAgo(1))
            threadId = thread["id"].toString();
    }
    ASSERT_FALSE(threadId.isEmpty());
    const QJsonArray messages =
        call("GET", "/api/chat/threads/" + threadId.toStdString() + "/messages", {}, token)
            .json["messages"]
            .toArray();
    ASSERT_EQ(messages.size(), 2);
    const QString answer = messages[1]["parts"][0]["text"].toString();

    // The calories as the day's header reads them: left, or over in red.
    const QJsonObject state = day(token, daysAgo(1));
    const qint64 eaten = state["totals"]["kcal"].toInteger();
    const qint64 target = state["targets"]["kcal"].toInteger();
    // Rounded to whole calories, as the text states them, and then required to equal target minus
    // eaten, so that the three figures in the sentence add up. With 2000 as target and 2100 eaten,
    // left is -100 and the text must read "100 kcal over".
    const qint64 left = std::llround(state["remainingKcal"].toDouble());
    ASSERT_EQ(left, target - eaten);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("You ate %1 of %2 kcal, %3 kcal %4")
                                      .arg(eaten)
                                      .arg(target)
                                      .arg(std::abs(left))
                                      .arg(left < 0 ? "over" : "left")))
        << answer.toStdString();
}

TEST_F(DemoDayRoutesTest, TheDemoCatchUpIsAPastOpenSlotOfTodayWhoseAnswersLandInIt) {
    const std::string token = signIn("ada@example.com");
    const QJsonObject state = day(token, today);
    const QJsonArray waiting = state["catchUpSlots"].toArray();
    ASSERT_EQ(waiting.size(), 1);
    const QJsonObject slot = waiting[0].toObject();
    // The store's clock decides what now is, turned to local time to match the slot's. Both sides
    // are zero-padded HH:mm, so comparing them as text orders them by time: 09:30 is less than
    // 14:05.
    const QString now = backend.server().store().now().toLocalTime().toString("HH:mm");
    EXPECT_LE(slot["usualTime"].toString(), now); // its time has passed
    // A slot of today, with a key no other slot of the day has.
    int sameKey = 0;
    bool listed = false;
    for (const QJsonValue& other : state["slots"].toArray()) {
        listed = listed || other.toObject() == slot;
        if (other["mealType"] == slot["mealType"] &&
            other["checkupSlotKey"] == slot["checkupSlotKey"] &&
            other["slotType"] == slot["slotType"])
            ++sameKey;
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(sameKey, 1);
    // The banner never shows for yesterday.
    EXPECT_TRUE(day(token, daysAgo(1))["catchUpSlots"].toArray().isEmpty());

    // Eating it as planned answers it: the slot is done and waits no more.
    QJsonArray ids;
    // Food belongs to a slot through mealType, so eating it as planned means verifying each open
    // entry of that type.
    for (const QJsonValue& entry : entries(token, today)) {
        if (entry["mealType"] == slot["mealType"] && !entry["verified"].toBool())
            ids.append(entry["id"]);
    }
    ASSERT_FALSE(ids.isEmpty());
    call("POST", "/api/tools/verify-meal-entries", {{"ids", ids}}, token);
    EXPECT_EQ(slotState(token, slot["slotId"].toString()), "done");
    EXPECT_TRUE(day(token, today)["catchUpSlots"].toArray().isEmpty());
}

TEST_F(DemoDayRoutesTest, EveryPromptTheAppOffersHasAScriptedAnswer) {
    const std::string token = signIn("ada@example.com");
    // What the app itself puts into the chat: the composer's gap chips and
    // plan prompts (by day and meal period), the reminders' prompts, a
    // slot's "Log my …", the checkup prompt and the texts a guest's card
    // buttons send.
    QStringList prompts;
    // Collects the prompts from the app's own functions, so a prompt reworded there is tested here
    // in its new wording. The gaps alone give 2 days times 4 periods times 4 gaps = 32 calls;
    // planPrompt may return nothing for an hour, which is then passed over.
    for (const RelativeDay relation : {RelativeDay::today, RelativeDay::tomorrow}) {
        for (int period = 0; period <= 3; ++period) {
            for (const DayGap gap :
                 {DayGap::weight, DayGap::breakfast, DayGap::plan, DayGap::training})
                prompts.append(DayGaps::chatPrompt(gap, relation, period));
        }
        for (int hour = 0; hour < 24; ++hour) {
            if (const auto prompt = DayScreenModel::planPrompt(relation, hour))
                prompts.append(*prompt);
        }
    }
    for (const ReminderID reminder :
         {ReminderID::breakfast, ReminderID::lunch, ReminderID::dinnerPlan}) {
        if (const auto prompt = chatPrompt(reminder))
            prompts.append(*prompt);
    }
    for (const QJsonValue& slot : day(token, today)["slots"].toArray()) {
        if (slot["slotType"] == "meal")
            prompts.append("Log my " + slot["name"].toString());
    }
    prompts << "Fill in my checkup for today."
            << "Save this plan."
            << "Commit this plan and mark all of it as eaten."
            << "Mark all of today's plan as eaten."
            << "Keep this memory."
            << "Add it to catalog.";
    prompts.removeDuplicates();
    // The answer to "hello" serves as the sign of a phrase the script does not know: a prompt that
    // gets the same text is taken as unanswered.
    const QString fallback = say(token, "hello").text();
    for (const QString& prompt : prompts) {
        SCOPED_TRACE(prompt.toStdString());
        const Stream stream = say(token, prompt);
        EXPECT_TRUE(stream.done);
        EXPECT_NE(stream.text(), fallback);
        EXPECT_FALSE(stream.text().contains("{output.")) << stream.text().toStdString();
    }
    // The plan prompts plan (lunch once it is no longer skipped).
    call("POST", "/api/tools/unskip-slot", {{"slotId", "slot-lunch"}, {"date", today}}, token);
    // Here the tool itself is checked, not just that the answer differs from the fallback. A
    // skipped meal is not open for planning, hence the unskip before it.
    EXPECT_EQ(say(token, "Plan my lunch to hit my remaining macros").toolNames(),
              QStringList({"proposeMealPlan"}));
    EXPECT_EQ(say(token, "Plan my dinner").toolNames(), QStringList({"proposeMealPlan"}));
    EXPECT_EQ(say(token, DayGaps::wholeDayPlanPrompt()).toolNames(),
              QStringList({"proposeMealPlan"}));
}

TEST_F(DemoDayRoutesTest, AnAnswerToTheDemoGreetingPlansADayToItsFigures) {
    const std::string token = signIn("ada@example.com");
    struct Case {
        QString answer;
        double proteinG, fatG, carbsG;
    };
    // The cases vary which side of its number a macro's name stands on, the order of the macros
    // and whether a unit follows. Names decide where there are any. With none, the order is
    // protein, fat, carbs: "180 g, 65 g and 220 g" means 180 protein, 65 fat and 220 carbs.
    const std::vector<Case> cases = {
        {"160g protein, 70g fat, 200g carbs", 160, 70, 200},
        {"protein 140 g, carbs 250 g, fat 60 g", 140, 60, 250},
        {"180 g, 65 g and 220 g", 180, 65, 220}, // in the greeting's order
        {"Carbs: 300g. Fat: 80g. Protein: 150g.", 150, 80, 300},
        // Without units, as a person writes them.
        {"160 protein, 60 fat, 200 carbs", 160, 60, 200},
        {"protein 150, carbs 250, fat 65", 150, 65, 250},
        {"150g protein, 60 fat and 210 carbs", 150, 60, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        const Stream stream = say(token, c.answer);
        ASSERT_EQ(stream.toolNames(), QStringList({"proposeMealPlan"}));
        const QJsonObject totals = stream.lastOutput()["totals"].toObject();
        // The plan is built from foods, so it may miss each figure by up to 2 g, while the targets
        // below must repeat the given figures exactly.
        EXPECT_NEAR(totals["proteinG"].toDouble(), c.proteinG, 2);
        EXPECT_NEAR(totals["fatG"].toDouble(), c.fatG, 2);
        EXPECT_NEAR(totals["carbsG"].toDouble(), c.carbsG, 2);
        // The card's remaining line measures the plan against the figures it
        // was sized to, not against targets the user did not give.
        const QJsonObject targets = stream.lastOutput()["targets"].toObject();
        EXPECT_EQ(targets["proteinG"].toDouble(), c.proteinG);
        EXPECT_EQ(targets["fatG"].toDouble(), c.fatG);
        EXPECT_EQ(targets["carbsG"].toDouble(), c.carbsG);
        // Calories follow from the macros at 4 kcal per gram of protein and carbs and 9 per gram
        // of fat. For the first case: 4 * 160 + 4 * 200 + 9 * 70 = 2070.
        EXPECT_EQ(targets["kcal"].toInteger(),
                  std::llround(4 * c.proteinG + 4 * c.carbsG + 9 * c.fatG));
        EXPECT_TRUE(
            stream.text().contains(QStringLiteral("%1 kcal").arg(totals["kcal"].toInteger())))
            << stream.text().toStdString();
    }
    // Fewer than three figures is no set of macros.
    EXPECT_TRUE(say(token, "160g protein and 70g fat").toolNames().isEmpty());
    // Bare numbers that name no macro are no macros.
    EXPECT_TRUE(say(token, "160, 60 and 200").toolNames().isEmpty());
}

TEST_F(DemoDayRoutesTest, ASlotThatShowsSkippedHoldsNothingEaten) {
    const std::string token = signIn("ada@example.com");
    // Every meal slot that reads skipped has no eaten food in its meal.
    const auto expectSkippedMealsHoldNothingEaten = [&] {
        const QJsonObject state = day(token, today);
        for (const QJsonValue& slot : state["slots"].toArray()) {
            // Slots without a mealType, such as checkups and training, have no meal to compare
            // with and are passed over.
            if (slot["state"] != "skipped" || !slot.toObject().contains("mealType"))
                continue;
            for (const QJsonValue& entry : state["plan"]["entries"].toArray()) {
                EXPECT_FALSE(entry["mealType"] == slot["mealType"] && entry["verified"].toBool())
                    << slot["slotId"].toString().toStdString();
            }
        }
    };
    // A plan saved for lunch before the skip, then marked eaten after it.
    call("POST", "/api/tools/unskip-slot", {{"slotId", "slot-lunch"}, {"date", today}}, token);
    const QJsonArray meals{
        QJsonObject{{"foodId", "food-chicken"}, {"mealType", "lunch"}, {"amountG", 180}}};
    const QJsonArray ids =
        call("POST", "/api/tools/commit-meal-plan", {{"planDate", today}, {"meals", meals}}, token)
            .json["entryIds"]
            .toArray();
    ASSERT_EQ(ids.size(), 1);
    call("POST", "/api/tools/skip-slot", {{"slotId", "slot-lunch"}, {"date", today}}, token);
    // Planned but uneaten food does not stop a skip; the slot reads skipped until the entry is
    // verified, and then done, since eaten food outweighs the skip.
    EXPECT_EQ(slotState(token, "slot-lunch"), "skipped");
    call("POST", "/api/tools/verify-meal-entries", {{"ids", ids}}, token);
    EXPECT_EQ(slotState(token, "slot-lunch"), "done"); // eaten after all
    expectSkippedMealsHoldNothingEaten();

    // Skipping a meal that has something eaten leaves it as its food says.
    call("POST", "/api/tools/skip-slot", {{"slotId", "slot-breakfast"}, {"date", today}}, token);
    EXPECT_EQ(slotState(token, "slot-breakfast"), "done");
    expectSkippedMealsHoldNothingEaten();
}

TEST_F(DemoDayRoutesTest, APlanProposesOnlyTheMealsStillOpenSoThatSavingItLandsAllOfIt) {
    const std::string token = signIn("ada@example.com");
    // Today: breakfast eaten, lunch skipped.
    ASSERT_EQ(slotState(token, "slot-breakfast"), "done");
    ASSERT_EQ(slotState(token, "slot-lunch"), "skipped");
    const Stream proposal = say(token, "plan my day");
    ASSERT_EQ(proposal.toolNames(), QStringList({"proposeMealPlan"}));
    const QJsonObject plan = proposal.lastOutput().toObject();
    QJsonArray meals;
    QSet<QString> mealTypes;
    for (const QJsonValue& meal : plan["meals"].toArray()) {
        mealTypes.insert(meal["mealType"].toString());
        meals.append(QJsonObject{{"foodId", meal["foodId"]},
                                 {"mealType", meal["mealType"]},
                                 {"amountG", meal["amountG"]}});
    }
    // Today's workout is logged already, so the meal before it is closed too.
    EXPECT_EQ(mealTypes, QSet<QString>({"dinner"}));
    ASSERT_FALSE(meals.isEmpty());
    // Measured against what is left of the day after the eaten breakfast, so
    // that the card's targets less the plan is what would remain; the deltas
    // are to the same targets.
    const QJsonObject before = day(token, today);
    const QJsonObject targets = plan["targets"].toObject();
    // What is left is target minus eaten, so 2000 less 450 eaten leaves 1550. Calories are read as
    // whole numbers and must match exactly; the macros get 0.11 g of room, enough for a difference
    // of a tenth.
    EXPECT_EQ(targets["kcal"].toInteger(),
              before["targets"]["kcal"].toInteger() - before["totals"]["kcal"].toInteger());
    for (const char* key : {"proteinG", "carbsG", "fatG"})
        EXPECT_NEAR(targets[key].toDouble(),
                    before["targets"][key].toDouble() - before["totals"][key].toDouble(), 0.11)
            << key;
    // The deltas name the macros without the G suffix that totals and targets use, so each pair
    // maps one name to the other. A delta is the total less the target, in per cent of the target:
    // 95 g against a target of 100 g gives -5.
    const std::pair<const char*, const char*> deltas[] = {
        {"kcal", "kcal"}, {"protein", "proteinG"}, {"carbs", "carbsG"}, {"fat", "fatG"}};
    for (const auto& [name, key] : deltas)
        EXPECT_NEAR(plan["deltaPct"][name].toDouble(),
                    (plan["totals"][key].toDouble() - targets[key].toDouble()) /
                        targets[key].toDouble() * 100,
                    0.1)
            << name;

    // "Save plan" lands every proposed food with its amount: what the card
    // totals is what the day now plans.
    const Answer saved =
        call("POST", "/api/tools/commit-meal-plan", {{"planDate", today}, {"meals", meals}}, token);
    ASSERT_EQ(saved.status, 200) << saved.body;
    // No food may drop out on saving. A plan that offered food for the skipped lunch would come
    // back with fewer entries than it sent, since a commit puts nothing into a skipped meal.
    EXPECT_EQ(saved.json["entryCount"].toInteger(), meals.size());
    double landedKcal = 0;
    const QSet<QString> ids = [&] {
        QSet<QString> out;
        for (const QJsonValue& id : saved.json["entryIds"].toArray())
            out.insert(id.toString());
        return out;
    }();
    // The day also holds food from before, so only entries whose ids the commit returned are added
    // up.
    for (const QJsonValue& entry : entries(token, today)) {
        if (ids.contains(entry["id"].toString()))
            landedKcal +=
                entry["food"]["kcalPer100g"].toDouble() * entry["amountG"].toDouble() / 100;
    }
    EXPECT_EQ(std::llround(landedKcal), plan["totals"]["kcal"].toInteger());

    // Dinner eaten: asked to plan it, the assistant proposes nothing and
    // says how the day stands instead.
    QJsonArray dinner;
    for (const QJsonValue& entry : entries(token, today)) {
        if (entry["mealType"] == "dinner" && entry.toObject().contains("amountG"))
            dinner.append(entry["id"]);
    }
    ASSERT_FALSE(dinner.isEmpty());
    call("POST", "/api/tools/verify-meal-entries", {{"ids", dinner}}, token);
    // With dinner eaten there is nothing left to propose for it, so the planning phrase falls back
    // to today's totals.
    const Stream dinnerPlan = say(token, "Plan my dinner to hit my remaining macros");
    EXPECT_EQ(dinnerPlan.toolNames(), QStringList({"getTodayTotals"}));
    EXPECT_TRUE(dinnerPlan.text().contains("So far")) << dinnerPlan.text().toStdString();
    // Nor has the whole day, the workout done.
    const Stream dayPlan = chat(token, "U-plan-after-dinner",
                                QJsonArray{QJsonObject{{"type", "text"}, {"text", "plan my day"}}});
    EXPECT_EQ(dayPlan.toolNames(), QStringList({"getTodayTotals"}));
}

TEST_F(DemoDayRoutesTest, TheDaysTotalsSayHowMuchProteinIsOverOnceItIs) {
    const std::string token = signIn("ada@example.com");
    EXPECT_TRUE(say(token, "how am i doing").text().contains("g of protein to go."));
    // One kilogram of chicken is there to push protein past the day's target; the ASSERT_LT below
    // confirms that it did before the wording is checked.
    const Answer logged = call(
        "POST", "/api/tools/add-meal-entries",
        {{"date", today},
         {"entries", QJsonArray{QJsonObject{
                         {"foodId", "food-chicken"}, {"mealType", "dinner"}, {"amountG", 1000}}}}},
        token);
    ASSERT_EQ(logged.status, 200) << logged.body;
    const QJsonObject over = day(token, today);
    ASSERT_LT(over["targets"]["proteinG"].toDouble(), over["totals"]["proteinG"].toDouble());
    const QString text =
        chat(token, "U-over", QJsonArray{QJsonObject{{"type", "text"}, {"text", "how am i doing"}}})
            .text();
    // The number must follow a space directly, so a minus sign would not match: the text gives the
    // size of the excess and leaves the direction to the word "over". The dollar sign ties the
    // phrase to the end of the answer.
    EXPECT_TRUE(text.contains(QRegularExpression(" [0-9.]+ g of protein over\\.$")))
        << text.toStdString();
}

TEST_F(DemoDayRoutesTest, TheMealBeforeTrainingIsPlannedOnlyWhileTrainingIsAhead) {
    const std::string token = signIn("ada@example.com");
    // Counts the turns so that each "plan my day" gets its own message id: U-plan-1, U-plan-2,
    // U-plan-3.
    int turn = 0;
    const auto planned = [&] {
        QSet<QString> types;
        const Stream stream =
            chat(token, QStringLiteral("U-plan-%1").arg(++turn),
                 QJsonArray{QJsonObject{{"type", "text"}, {"text", "plan my day"}}});
        // If the answer proposes nothing, the loop has nothing to walk and the set is empty, which
        // counts as no pre-workout meal. The middle case, where pre-workout has to appear, shows
        // that the lambda finds it when it is there.
        for (const QJsonValue& meal : stream.lastOutput()["meals"].toArray())
            types.insert(meal["mealType"].toString());
        return types;
    };
    // Today's seeded workout is done.
    const QJsonArray training = day(token, today)["training"].toArray();
    ASSERT_FALSE(training.isEmpty());
    EXPECT_FALSE(planned().contains("pre-workout"));

    // Undone, it is ahead again.
    QJsonArray ids;
    for (const QJsonValue& session : training)
        ids.append(session["id"]);
    ASSERT_EQ(call("POST", "/api/tools/delete-training", {{"ids", ids}}, token).status, 200);
    ASSERT_EQ(slotState(token, "slot-training"), "upcoming");
    EXPECT_TRUE(planned().contains("pre-workout"));

    // Skipped, the day has no training left to eat before.
    const Answer skipped =
        call("POST", "/api/tools/skip-slot", {{"slotId", "slot-training"}, {"date", today}}, token);
    ASSERT_EQ(skipped.status, 200) << skipped.body;
    EXPECT_FALSE(planned().contains("pre-workout"));
}

TEST_F(DemoDayRoutesTest, AStoppedAnswerKeepsWhatWasSentAndNoMore) {
    const std::string token = signIn("ada@example.com");
    const QString full = say(token, "slow please").text();
    ASSERT_TRUE(full.contains("end of the slow answer"));

    // The app stops the slow answer after a few words: it drops the stream.
    httplib::Client http("127.0.0.1", backend.port());
    // Built by hand on httplib, since the chat() helper returns only after the whole answer has
    // arrived and this test has to leave in the middle. The token and the content type have to be
    // set here for that reason.
    httplib::Request request;
    request.method = "POST";
    request.path = "/api/chat";
    request.headers.emplace("Authorization", "Bearer " + token);
    request.headers.emplace("Content-Type", "application/json");
    request.body =
        QJsonDocument(
            QJsonObject{
                {"date", today},
                {"messages", QJsonArray{QJsonObject{
                                 {"id", "U-stopped"},
                                 {"role", "user"},
                                 {"parts", QJsonArray{QJsonObject{{"type", "text"},
                                                                  {"text", "slow again"}}}}}}}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    std::string received;
    // The pieces httplib hands over need not match the frames, so the marker is counted anew over
    // all bytes received so far; one split across two pieces is still found. Returning false makes
    // httplib give up the transfer, which happens once three text-delta frames are in. One piece
    // may bring several, so more than three can have arrived.
    request.content_receiver = [&](const char* data, size_t size, uint64_t, uint64_t) {
        received.append(data, size);
        qsizetype deltas = 0;
        for (size_t at = received.find("\"text-delta\""); at != std::string::npos;
             at = received.find("\"text-delta\"", at + 1))
            ++deltas;
        return deltas < 3;
    };
    (void)http.send(request);
    // A last frame cut off in the middle does not parse, gives an empty object and adds nothing,
    // so seen holds complete deltas only.
    QString seen;
    for (const QString& line : QString::fromStdString(received).split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject frame = QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
        if (frame["type"] == "text-delta")
            seen += frame["delta"].toString();
    }

    // What the day's history keeps of it, once the backend saw it stop.
    const auto storedText = [&]() -> std::optional<QString> {
        // Walks to today's thread, finds the stopped message by its id and joins the text parts of
        // the message after it. The loop ends before the last message, so a question with no
        // answer stored yet gives nullopt, which the polling below reads as not there yet; an
        // empty stored answer would count as found.
        for (const QJsonValue& thread :
             call("GET", "/api/chat/threads", {}, token).json["threads"].toArray()) {
            if (thread["threadLocalDate"] != today)
                continue;
            const QJsonArray messages =
                call("GET",
                     "/api/chat/threads/" + thread["id"].toString().toStdString() + "/messages", {},
                     token)
                    .json["messages"]
                    .toArray();
            for (qsizetype i = 0; i + 1 < messages.size(); ++i) {
                if (messages[i]["id"] != "U-stopped")
                    continue;
                QString text;
                for (const QJsonValue& part : messages[i + 1]["parts"].toArray()) {
                    if (part["type"] == "text")
                        text += part["text"].toString();
                }
                return text;
            }
        }
        return std::nullopt;
    };
    std::optional<QString> stored;
    // The backend learns of the dropped connection in its own time, so the history is polled: up
    // to 200 tries with 20 ms between them, about four seconds plus the requests.
    for (int i = 0; i < 200 && !stored; ++i) {
        stored = storedText();
        if (!stored)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(stored) << "the stopped turn was not kept";
    // Starts with, not equals: the backend may have sent further words that the client never read
    // before it left.
    EXPECT_TRUE(stored->startsWith(seen)) << stored->toStdString();
    EXPECT_LT(stored->size(), full.size()) << stored->toStdString();
    EXPECT_FALSE(stored->contains("end of the slow answer"));
}

TEST_F(DemoDayRoutesTest, TheSeededWeekIsOneAUserCouldHaveLived) {
    const std::string token = signIn("ada@example.com");
    const qint64 inARow = day(token, today)["streak"].toObject()["current"].toInteger();
    ASSERT_EQ(inARow, 3);
    // Whatever day of the week today is, every past day of its week holds
    // what was eaten on it, so the week's average is an average of days
    // lived. The days of the streak read settled, the others do not.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const QJsonObject past = day(token, daysAgo(n));
        EXPECT_GT(past["totals"].toObject()["kcal"].toInteger(), 500);
        // With a streak of 3, the days 1 to 3 back must read settled and the days 4 to 6 back must
        // not, so the streak and the days' own flags have to agree.
        EXPECT_EQ(past["daySettled"].toBool(), n <= inARow);
        // A day of the streak is within its calories too.
        if (n <= inARow) {
            EXPECT_GE(past["remainingKcal"].toDouble(), 0);
        }
    }
}

TEST_F(DemoDayRoutesTest, AnAnsweredCheckInIsDoneWhateverStateItWasSeededWith) {
    const std::string token = signIn("ada@example.com");
    ASSERT_EQ(slotState(token, "slot-evening-checkup"), "in_progress");
    const Answer logged =
        call("POST", "/api/tools/log-checkup",
             {{"localDate", today},
              {"checkins", QJsonArray{QJsonObject{{"fieldKey", "mood"}, {"value", "Calm"}}}}},
             token);
    ASSERT_EQ(logged.status, 200) << logged.body;
    EXPECT_EQ(slotState(token, "slot-evening-checkup"), "done");

    // With every other slot answered too, the seeded day settles.
    for (const char* id : {"slot-dinner", "slot-demo-snack", "slot-wind-down"})
        call("POST", "/api/tools/skip-slot", {{"slotId", id}, {"date", today}}, token);
    // Of the day's eight slots, the other five were answered before the loop: breakfast, lunch,
    // training and the two checkups. A skip counts as an answer, so skipping the last three is
    // enough to settle the day.
    EXPECT_EQ(day(token, today)["daySettled"], true);
}

TEST_F(DemoDayRoutesTest, APlanOfWhatIsLeftStaysWithinTheCaloriesLeft) {
    const std::string token = signIn("ada@example.com");
    call("POST", "/api/tools/unskip-slot", {{"slotId", "slot-lunch"}, {"date", today}}, token);
    struct Case {
        QString phrase;
        double share;
    };
    // Lunch is held to half of what is left, with dinner still open; dinner may take it all. The
    // day is read anew in each round and nothing is committed inside the loop, so both shares are
    // of the day as it stands.
    for (const Case& c : {Case{"plan my lunch", 0.5}, Case{"plan my dinner", 1.0}}) {
        SCOPED_TRACE(c.phrase.toStdString());
        const QJsonObject state = day(token, today);
        const qint64 left = std::llround(state["remainingKcal"].toDouble());
        const Stream stream = say(token, c.phrase);
        ASSERT_EQ(stream.toolNames(), QStringList({"proposeMealPlan"}));
        const QJsonObject totals = stream.lastOutput()["totals"].toObject();
        // Rounded down: with 801 kcal left, half is 400.5 and the plan may hold 400 at most.
        EXPECT_LE(totals["kcal"].toDouble(), std::floor(left * c.share));
        // The macros as close under what is left as the foods allow.
        for (const char* key : {"proteinG", "carbsG", "fatG"}) {
            // The band is lopsided: a plan may exceed its share by 0.5 g but fall short by 5 g.
            // With 80 g of protein left, lunch aims at 40 and passes from 35 to 40.5.
            const double wanted =
                (state["targets"][key].toDouble() - state["totals"][key].toDouble()) * c.share;
            EXPECT_LE(totals[key].toDouble(), wanted + 0.5) << key;
            EXPECT_GE(totals[key].toDouble(), wanted - 5) << key;
        }
    }

    // The whole of what is left, eaten: nothing over, every macro close.
    const Stream dinner = say(token, "plan dinner");
    QJsonArray meals;
    for (const QJsonValue& meal : dinner.lastOutput()["meals"].toArray())
        meals.append(QJsonObject{{"foodId", meal["foodId"]},
                                 {"mealType", meal["mealType"]},
                                 {"amountG", meal["amountG"]}});
    // Committing and then verifying turns the proposal into eaten food, so remainingKcal below
    // measures the effect on the day and not the card's own figures.
    const QJsonArray ids =
        call("POST", "/api/tools/commit-meal-plan", {{"planDate", today}, {"meals", meals}}, token)
            .json["entryIds"]
            .toArray();
    ASSERT_FALSE(ids.isEmpty());
    call("POST", "/api/tools/verify-meal-entries", {{"ids", ids}}, token);
    EXPECT_GE(day(token, today)["remainingKcal"].toDouble(), 0);
}

TEST_F(DemoDayRoutesTest, MyTargetsAreTheTargetsInForceTheDefaultsUntilSomeAreSet) {
    const std::string token = signIn("ada@example.com");
    const QJsonObject targets = day(token, today)["targets"].toObject();
    const Stream defaults = say(token, "my targets");
    const QJsonObject current = defaults.lastOutput()["current"].toObject();
    ASSERT_FALSE(current.isEmpty());
    EXPECT_EQ(std::llround(current["kcal"].toDouble()), targets["kcal"].toInteger());
    for (const char* key : {"proteinG", "carbsG", "fatG"})
        EXPECT_EQ(current[key].toDouble(), targets[key].toDouble()) << key;
    EXPECT_EQ(current["effectiveDate"], today);
    EXPECT_TRUE(defaults.text().contains("default")) << defaults.text().toStdString();

    ASSERT_EQ(call("POST", "/api/tools/set-macro-targets",
                   {{"proteinG", 140}, {"carbsG", 200}, {"fatG", 60}, {"effectiveDate", today}},
                   token)
                  .status,
              200);
    // Asked in other words than before, which gives the turn its own message id. Once targets are
    // set for today, the reply must show them and drop the word "default".
    const Stream set = say(token, "show my targets");
    EXPECT_EQ(set.lastOutput()["current"]["proteinG"].toDouble(), 140);
    EXPECT_FALSE(set.text().contains("default")) << set.text().toStdString();
}

TEST_F(DemoDayRoutesTest, AKeptMemoryIsPromisedNoMoreThanThePlansDo) {
    const std::string token = signIn("ada@example.com");
    const QString reply = say(token, "remember I'm vegetarian").text();
    ASSERT_FALSE(reply.isEmpty());
    call("POST", "/api/tools/confirm-memory",
         {{"kind", "food preference"}, {"value", "Vegetarian"}, {"source", "chat"}}, token);
    call("POST", "/api/tools/unskip-slot", {{"slotId", "slot-lunch"}, {"date", today}}, token);
    // Chicken and salmon are the two food ids looked for. If the plan holds neither, the reply's
    // wording is not checked, as the plan then gives nothing to hold against it.
    bool meat = false;
    for (const QJsonValue& meal : say(token, "plan my lunch").lastOutput()["meals"].toArray())
        meat = meat || meal["foodId"] == "food-chicken" || meal["foodId"] == "food-salmon";
    // Plans do not heed the memory, so the reply makes no promise about them.
    if (meat) {
        EXPECT_FALSE(reply.contains("plan") || reply.contains("meat")) << reply.toStdString();
    }
}

TEST_F(DemoDayRoutesTest, AReplyAboutAnotherDayNamesThatDay) {
    const std::string token = signIn("ada@example.com");
    const QDate date = QDate::fromString(today, "yyyy-MM-dd");
    const QString tomorrow = date.addDays(1).toString("yyyy-MM-dd");
    const QString later = date.addDays(3).toString("yyyy-MM-dd");
    struct Case {
        QString phrase;
        QString date;
        QString holds;
    };
    // The date goes into the message id through say(), so "plan my day" counts as three separate
    // turns. The long form of a date comes from the C locale, which gives English day and month
    // names whatever the machine's own locale, as in "left on Friday 5 June".
    const std::vector<Case> cases = {
        {"plan my day", tomorrow, "left tomorrow"},
        {"plan my day", later,
         "left on " + QLocale::c().toString(date.addDays(3), QStringLiteral("dddd d MMMM"))},
        {"plan my day", today, "left today"},
        {"plan my dinner", tomorrow, "what's left of tomorrow"},
        {"show my meal plan", tomorrow, "That's tomorrow's plan"},
        {"set day type", tomorrow, "Tomorrow is now a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.phrase + " " + c.date).toStdString());
        const QString text = say(token, c.phrase, c.date).text();
        EXPECT_TRUE(text.contains(c.holds)) << text.toStdString();
        // The word "today" must not slip in anywhere in a reply about another day, in upper or
        // lower case, even where the expected phrase is present.
        if (c.date != today) {
            EXPECT_FALSE(text.contains("today", Qt::CaseInsensitive)) << text.toStdString();
        }
    }
}

TEST_F(DemoDayRoutesTest, TheMinutesOfATrainingSessionAreKept) {
    const std::string token = signIn("ada@example.com");
    const Answer logged =
        call("POST", "/api/tools/log-training",
             {{"localDate", today},
              {"sessions", QJsonArray{QJsonObject{{"type", "Yoga"}, {"durationMins", 25}}}}},
             token);
    ASSERT_EQ(logged.status, 200) << logged.body;
    const QString id = logged.json["sessions"][0]["id"].toString();
    const auto session = [&](const QJsonArray& training) {
        for (const QJsonValue& entry : training) {
            // Training entries are matched by id. An entry listed without an id is matched by its
            // type instead, where "Yoga" tells it from the seeded strength session.
            if (entry["id"] == id || (entry["type"] == "Yoga" && !entry.toObject().contains("id")))
                return entry.toObject();
        }
        return QJsonObject();
    };
    EXPECT_EQ(session(day(token, today)["training"].toArray())["durationMins"].toInteger(), 25);
    const QJsonArray threads =
        call("GET", "/api/chat/threads", {}, token).json["threads"].toArray();
    ASSERT_FALSE(threads.isEmpty());
    // The first thread is today's, so the minutes have to reach the history list as well as the
    // day.
    EXPECT_EQ(session(threads[0]["training"].toArray())["durationMins"].toInteger(), 25);
}

TEST_F(DemoDayRoutesTest, TheEveningStretchIsATrainingSlotThatHoldsNoMealBeforeTraining) {
    const std::string token = signIn("ada@example.com");
    const QJsonObject stretch = slot(token, "slot-wind-down");
    EXPECT_EQ(stretch["slotType"], "training");
    EXPECT_EQ(stretch["trainingBinding"]["kind"], "category");
    EXPECT_EQ(stretch["trainingBinding"]["value"], "Mobility");
    // The day's strength session is no stretch.
    EXPECT_EQ(stretch["state"], "upcoming");
    // The type list has to offer something in the category the slot is bound to, or the app would
    // have no session to offer that answers it.
    const QJsonArray types =
        call("POST", "/api/tools/list-training-types", {}, token).json["types"].toArray();
    EXPECT_TRUE(std::any_of(types.begin(), types.end(),
                            [](const QJsonValue& type) { return type["category"] == "Mobility"; }));
    call("POST", "/api/tools/log-training",
         {{"localDate", today}, {"sessions", QJsonArray{QJsonObject{{"type", "Yoga"}}}}}, token);
    // A Yoga session answers the slot where the strength session did not, so the match goes by the
    // bound category and not by there being training at all.
    EXPECT_EQ(slotState(token, "slot-wind-down"), "done");
}

TEST_F(DemoDayRoutesTest, AShownMealPlanPlansNothingForASkippedMeal) {
    const std::string token = signIn("ada@example.com");
    ASSERT_EQ(call("POST", "/api/tools/skip-slot", {{"slotId", "slot-demo-snack"}, {"date", today}},
                   token)
                  .status,
              200);
    const Stream stream = say(token, "show my meal plan");
    const QJsonObject plan = stream.lastOutput().toObject();
    double planned = 0;
    for (const QJsonValue& entry : plan["entries"].toArray()) {
        EXPECT_FALSE(entry["mealType"] == "snack" && !entry["verified"].toBool());
        if (!entry["verified"].toBool())
            planned += entry["food"]["kcalPer100g"].toDouble() * entry["amountG"].toDouble() / 100;
    }
    for (const QJsonValue& meal : plan["mealBreakdown"].toArray()) {
        if (meal["mealType"] == "snack") {
            EXPECT_EQ(meal["plannedKcal"].toDouble(), 0);
        }
    }
    // Three figures must agree: the sum over the listed open entries, the tool's unverifiedTotals
    // and the number in the text.
    EXPECT_EQ(plan["unverifiedTotals"]["kcal"].toInteger(), std::llround(planned));
    EXPECT_TRUE(
        stream.text().contains(QStringLiteral("%1 kcal planned").arg(std::llround(planned))))
        << stream.text().toStdString();
    // Undone, the snack's banana is planned again.
    call("POST", "/api/tools/unskip-slot", {{"slotId", "slot-demo-snack"}, {"date", today}}, token);
    // The food was only held back, not deleted, so undoing the skip brings it back. The different
    // wording also makes this a separate turn.
    const QJsonArray again = say(token, "get meal plan").lastOutput()["entries"].toArray();
    EXPECT_TRUE(std::any_of(again.begin(), again.end(),
                            [](const QJsonValue& entry) { return entry["mealType"] == "snack"; }));
}

} // namespace

// The stand-in backend's phrases for the plan, log, USDA, food and targets
// cards: each streams a tool whose output the app's own model reads, and the
// confirm-food-add route adds a food for an account but not for a guest.

#include "BackendCallsTest.h"
#include "chat/tools/CheckupCardData.h"
#include "chat/tools/ConfirmFoodAddOutput.h"
#include "chat/tools/GetFoodDetailsOutput.h"
#include "chat/tools/GetMacroTargetsOutput.h"
#include "chat/tools/LookupUsdaFoodOutput.h"
#include "chat/tools/ProposeMealPlanOutput.h"
#include "chat/tools/ToolJson.h"
#include "day/AddMealEntriesOutput.h"
#include "net/JSONValue.h"
#include "net/JsonReader.h"

namespace {

// The tool calls of one streamed answer: name, input and output.
struct ToolCall {
    QString name;
    JSONValue input;
    // Stays default-constructed until an output frame with the same call id arrives, so a call
    // whose output never came is still listed, with nothing in it to decode.
    JSONValue output;
};

// Each test sends a phrase through say(), which turns the streamed answer into ToolCall values,
// and then hands their input and output to the decoders the app uses. A backend answer that drifts
// from what those decoders accept therefore fails here. What one phrase or route changes stays on
// the backend for the account, so the order of phrases inside a test matters.
class ToolCardPhrasesTest : public BackendCallsTest {
protected:
    ToolCardPhrasesTest()
        : BackendCallsTest(/*seedDemoDays=*/true, /*toolDisplayCards=*/false) {}

    // Posts the phrase as the only user message, dated today, and returns the tool calls in the
    // order their input frames arrived. The status is checked with EXPECT because a gtest ASSERT
    // cannot be used in a function that returns a value.
    QList<ToolCall> say(const std::string& token, const QString& text) {
        const QJsonObject body{
            {"date", today},
            {"messages",
             QJsonArray{QJsonObject{
                 {"id", "U-" + text},
                 {"role", "user"},
                 {"parts", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}}}}};
        const Answer answer = call("POST", "/api/chat", body, token);
        EXPECT_EQ(answer.status, 200) << answer.body;
        QList<ToolCall> calls;
        // Maps a call id to its index in calls. An index stays valid when appending makes the list
        // reallocate, which a pointer to the element would not.
        QHash<QString, qsizetype> byId;
        for (const QString& line :
             QString::fromStdString(answer.body).split('\n', Qt::SkipEmptyParts)) {
            // Drops the six characters of the "data: " prefix of a server-sent event, so that only
            // the JSON is parsed. A line whose remainder is not a JSON object becomes an empty
            // object and matches neither branch below.
            const QJsonObject frame = QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
            const QString id = frame["toolCallId"].toString();
            const auto json = [](const QJsonValue& value) {
                return JSONValue::fromJson(JsonReader(value));
            };
            if (frame["type"] == "tool-input-available") {
                // Recorded before the append, so size() is the index the new call is about to get:
                // 0 for the first call, 1 for the second.
                byId.insert(id, calls.size());
                calls.append({frame["toolName"].toString(), json(frame["input"]), {}});
            } else if (frame["type"] == "tool-output-available" && byId.contains(id)) {
                // The contains() check above matters here: value() returns 0 for an unknown id, so
                // a stray output would otherwise overwrite that of the first call.
                calls[byId.value(id)].output = json(frame["output"]);
            }
        }
        return calls;
    }
};

} // namespace

TEST_F(ToolCardPhrasesTest, EachPhraseStreamsAToolItsCardReads) {
    const std::string token = signIn("ada@example.com");

    // With today's workout undone, the plan has a meal before it, counted
    // in its own unit.
    QJsonArray training;
    for (const QJsonValue& session : day(token, today)["training"].toArray())
        training.append(session["id"]);
    call("POST", "/api/tools/delete-training", {{"ids", training}}, token);
    auto calls = say(token, "plan my day");
    ASSERT_EQ(calls.size(), 1);
    const auto plan = ProposeMealPlanOutput::fromToolOutput(calls[0].output);
    ASSERT_TRUE(plan);
    const auto preWorkout = std::find_if(plan->meals.begin(), plan->meals.end(), [](const auto& m) {
        return m.mealType == QStringLiteral("pre-workout");
    });
    // Stops the test before the iterator is dereferenced, since end() must not be.
    ASSERT_NE(preWorkout, plan->meals.end());
    EXPECT_EQ(preWorkout->unit, QStringLiteral("medium banana"));
    EXPECT_TRUE(plan->mealTotals->contains(QStringLiteral("pre-workout")));

    calls = say(token, "log oats");
    ASSERT_EQ(calls.size(), 1);
    // This output type is decoded from a JsonReader while the call holds a JSONValue, so
    // ToolJson::read bridges the two and yields a false value if decoding fails.
    EXPECT_TRUE(ToolJson::read(calls[0].output, [](const JsonReader& json) {
        return AddMealEntriesOutput::fromJson(json);
    }));

    calls = say(token, "usda lookup");
    ASSERT_EQ(calls.size(), 1);
    // This decoder takes the call's input as well as its output, which is why say() keeps both.
    auto usda = LookupUsdaFoodOutput::fromTool(calls[0].input, calls[0].output);
    ASSERT_TRUE(usda);
    EXPECT_EQ(usda->query, QStringLiteral("apple pie"));
    EXPECT_EQ(usda->candidates.size(), 3);

    calls = say(token, "usda nothing");
    usda = LookupUsdaFoodOutput::fromTool(calls[0].input, calls[0].output);
    ASSERT_TRUE(usda);
    // A search without hits must still decode: the candidates are empty and three recovery options
    // take their place.
    EXPECT_TRUE(usda->candidates.isEmpty());
    EXPECT_EQ(usda->recoveryOptions->size(), 3);

    calls = say(token, "food details");
    const auto details = GetFoodDetailsOutput::fromToolOutput(calls[0].output);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->foods.size(), 2);
    EXPECT_FALSE(details->foods[0].micros.isEmpty());

    calls = say(token, "added food");
    const auto added = ConfirmFoodAddOutput::fromTool(calls[0].input, calls[0].output);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->calories, 97);
    EXPECT_EQ(added->isPublic, false);

    // Targets set through the chat show as the ones in force.
    say(token, "set my targets");
    // Asked only after the phrase that sets the targets, because this answer has to show what that
    // one stored.
    calls = say(token, "my targets");
    const auto targets = GetMacroTargetsOutput::fromToolOutput(calls[0].output);
    ASSERT_TRUE(targets);
    ASSERT_TRUE(targets->current);
    EXPECT_EQ(targets->current->proteinG, 160);
    // The targets take effect on the date that say() sent in the request body.
    EXPECT_EQ(targets->current->effectiveDate, today);
}

TEST_F(ToolCardPhrasesTest, ConfirmFoodAddAddsForAnAccountAndRefusesAGuest) {
    const std::string token = signIn("ada@example.com");
    // The same food goes out with an account token, a guest token and no token, so the differing
    // statuses 200, 403 and 401 can come only from who is calling.
    const QJsonObject food{{"name", "Hillside yogurt"},
                           {"brand", "Hillside"},
                           {"proteinG", 10},
                           {"carbsG", 4},
                           {"fatG", 5},
                           {"calories", 97},
                           {"isPublic", true}};
    const Answer added = call("POST", "/api/tools/confirm-food-add", food, token);
    ASSERT_EQ(added.status, 200) << added.body;
    EXPECT_FALSE(added.json["id"].toString().isEmpty());
    EXPECT_EQ(added.json["name"], "Hillside yogurt");
    EXPECT_EQ(added.json["created"], true);

    const std::string guest =
        call("POST", "/api/auth/guest-session", {{"deviceId", "D1"}, {"locale", "en_GB"}})
            .json.value("bearerToken")
            .toString()
            .toStdString();
    // A missing bearerToken would turn into an empty string, and the 403 expected below would then
    // not be about a guest.
    ASSERT_FALSE(guest.empty());
    const Answer refused = call("POST", "/api/tools/confirm-food-add", food, guest);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.json["error"], "guest_read_only");
    EXPECT_EQ(call("POST", "/api/tools/confirm-food-add", food).status, 401);

    // Through the chat too: the tool answers a guest with a refusal.
    const QList<ToolCall> calls = say(guest, "added food");
    ASSERT_EQ(calls.size(), 1);
    // In the chat the refusal is carried in the tool's output; the request itself still answers
    // 200, which say() checks.
    EXPECT_EQ(calls[0].output.toJson().toObject().value("error"), "guest_read_only");
    // The decoder must give nothing for a refusal, so that it cannot be shown as an added food.
    EXPECT_FALSE(ConfirmFoodAddOutput::fromTool(calls[0].input, calls[0].output));
}

TEST_F(ToolCardPhrasesTest, CheckupPhrasesStreamAReadableAndABrokenCheckup) {
    const std::string token = signIn("ada@example.com");
    auto calls = say(token, "log my checkup");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].name, "logCheckup");
    const auto checkup = CheckupCardData::fromToolOutput(calls[0].output);
    ASSERT_TRUE(checkup);
    // A set, so several check-ins of one field type count once and the size is the number of
    // distinct types.
    QSet<CheckupFieldType> types;
    int bare = 0;
    for (const CheckupCheckin& checkin : checkup->checkins) {
        if (checkin.def)
            types.insert(checkin.def->type);
        else
            ++bare;
    }
    EXPECT_EQ(types.size(), 3);
    EXPECT_EQ(bare, 1); // the field of an unknown type
    // The card's day is today, and today holds what it says was logged.
    EXPECT_EQ(calls[0].output.toJson().toObject().value("localDate").toString(), today);
    const QJsonObject state = day(token, today);
    bool energy = false;
    // Once a match is found the flag stays true, whatever values follow. The logged number is
    // compared as the string "7".
    for (const QJsonValue& value : state["checkupToday"]["values"].toArray())
        energy = energy || (value["key"] == "energy" && value["value"] == "7");
    EXPECT_TRUE(energy);

    calls = say(token, "broken checkup");
    ASSERT_EQ(calls.size(), 1);
    // The broken checkup still arrives as one tool call; it is the decoder that has to reject its
    // output.
    EXPECT_FALSE(CheckupCardData::fromToolOutput(calls[0].output));
}

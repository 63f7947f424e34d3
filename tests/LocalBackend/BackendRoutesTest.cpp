// The stand-in backend's routes over HTTP on loopback: who may call what,
// the error bodies of sign-in, and that the card-action routes, the chat and
// the images work on the user's own data.

#include "BackendCallsTest.h"
#include "ChatScripts.h"
#include "Secrets.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <httplib.h>
#include <string>

namespace {

// Takes the fixture's default constructor, so these tests run with demo days and tool cards off
// and can count entries from zero.
class BackendRoutesTest : public BackendCallsTest {};

// Sends twelve routes three kinds of unusable token and expects the same 401 body each time, so a
// caller cannot tell a missing token from an unknown or an expired one. A route added to the table
// is covered by the loop without further code.
TEST_F(BackendRoutesTest, EveryRouteButSignInWantsAValidUnexpiredToken) {
    struct Route {
        std::string method;
        std::string path;
        QJsonObject body;
    };
    const std::vector<Route> routes = {
        {"GET", "/api/chat/day-state", {}},
        {"GET", "/api/chat/threads", {}},
        {"GET", "/api/user/profile", {}},
        {"POST", "/api/auth/update-user", {{"name", "Ada"}}},
        {"POST", "/api/tools/add-meal-entries", {{"entries", QJsonArray()}}},
        {"POST", "/api/tools/set-day-type", {{"targetTypeId", "rest"}, {"date", today}}},
        {"POST", "/api/tools/skip-slot", {{"slotId", "slot-lunch"}, {"date", today}}},
        {"POST", "/api/tools/unskip-slot", {{"slotId", "slot-lunch"}, {"date", today}}},
        {"POST", "/api/tools/repeat-day", {{"sourceDate", today}, {"targetDate", today}}},
        {"POST", "/api/chat", {{"messages", QJsonArray()}}},
        {"GET", "/api/uploads/img?key=uploads%2Fnothing.jpg", {}},
        {"DELETE", "/api/account", {}},
    };
    // The guest token is first shown to work, then aged past its hour. Without that first 200, a
    // token that had never been valid would pass the loop just as well.
    const std::string guest =
        call("POST", "/api/auth/guest-session", {{"deviceId", "D1"}, {"locale", "en_GB"}})
            .json.value("bearerToken")
            .toString()
            .toStdString();
    ASSERT_FALSE(guest.empty());
    EXPECT_EQ(call("GET", "/api/chat/threads", {}, guest).status, 200);
    backend.advance(61 * 60); // guest sessions last an hour

    for (const Route& route : routes) {
        SCOPED_TRACE(route.method + " " + route.path);
        // The empty string makes call() leave out the Authorization header altogether; the second
        // token was never issued, and the third was valid until the clock moved.
        for (const std::string& token : {std::string(), std::string("not-a-token"), guest}) {
            const Answer answer = call(route.method, route.path, route.body, token);
            EXPECT_EQ(answer.status, 401);
            EXPECT_EQ(answer.json, error("unauthorized"));
        }
    }
    // The guest's session has not come back to life, and a user token works.
    EXPECT_EQ(call("GET", "/api/chat/threads", {}, guest).status, 401);
    // This sign-in happens after the clock was moved, so its session starts at the new time and is
    // not expired.
    EXPECT_EQ(call("GET", "/api/chat/threads", {}, signIn("ada@example.com")).status, 200);
}

// Walks one address through the life of a code: five wrong guesses use it up, a new mail replaces
// it, and the new code works exactly once. The steps build on each other, because attempts and
// used codes are remembered by the backend.
TEST_F(BackendRoutesTest, CodeSignInErrorsUseTheAppsErrorBodies) {
    EXPECT_EQ(sendLink("not-an-address").json, error("invalid_email"));
    EXPECT_EQ(sendLink("not-an-address").status, 400);
    // No code was ever sent to this address.
    const Answer never = verifyCode("bob@example.com", "123456");
    EXPECT_EQ(never.status, 400);
    EXPECT_EQ(never.json, error("invalid_token"));

    // The capitals and the trailing space are deliberate: the code is then looked up under the
    // lower-case, trimmed address, which works only if the backend normalises what it was sent.
    ASSERT_EQ(sendLink("Ada@Example.com ").status, 200);
    const QString code = backend.lastCode("ada@example.com");
    ASSERT_EQ(code.size(), 6);
    // Every code the app's field accepts is made of its alphabet.
    EXPECT_TRUE(QRegularExpression("^[A-HJ-NP-Z2-9]{6}$").match(code).hasMatch())
        << code.toStdString();
    // Both candidates use letters the code alphabet allows, so they are refused for being wrong
    // and not for their form. The second one serves the rare case where the real code is all A.
    const QString wrong = code == "AAAAAA" ? "BBBBBB" : "AAAAAA";
    // Runs five times, with attemptsLeft going 4, 3, 2, 1, 0. The guess that uses up the last
    // attempt still answers invalid_code; only the call after it answers code_invalidated.
    for (int left = 4; left >= 0; --left) {
        const Answer answer = verifyCode("ada@example.com", wrong);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.json, QJsonObject({{"error", "invalid_code"}, {"attemptsLeft", left}}));
    }
    // Out of attempts: even the right code no longer works.
    const Answer invalidated = verifyCode("ada@example.com", code);
    EXPECT_EQ(invalidated.status, 400);
    EXPECT_EQ(invalidated.json, error("code_invalidated"));

    // A new mail brings a new code with its own attempts, so the used-up one does not lock the
    // address out.
    ASSERT_EQ(sendLink("ada@example.com").status, 200);
    const Answer good = verifyCode("ada@example.com", backend.lastCode("ada@example.com"));
    EXPECT_EQ(good.status, 200);
    EXPECT_FALSE(good.token.empty());
    EXPECT_EQ(good.json["user"].toObject()["email"], "ada@example.com");
    EXPECT_FALSE(good.json["user"].toObject()["id"].toString().isEmpty());
    // No mail was sent in between, so lastCode() returns the code that has just signed in. It
    // answers 409 rather than the 400 of a wrong code.
    const Answer again = verifyCode("ada@example.com", backend.lastCode("ada@example.com"));
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.json, error("already_used"));
}

// Takes one mail past its lifetime and uses a second one in time. Link and code come from the same
// mail, so each half also checks that the code follows the fate of the link.
TEST_F(BackendRoutesTest, LinkSignInErrorsAndExpiry) {
    const auto verifyLink = [this](const QString& token) {
        return call("POST", "/api/auth/native-verify-magic-link", {{"token", token}});
    };
    EXPECT_EQ(verifyLink("made-up").json, error("invalid_token"));

    ASSERT_EQ(sendLink("ada@example.com").status, 200);
    const QString stale = backend.lastLinkToken("ada@example.com");
    // Sixteen minutes is one past the lifetime. The clock is not moved again, so the mail sent
    // below counts from this new time and is still valid when used.
    backend.advance(16 * 60); // links and codes last 15 minutes
    const Answer expired = verifyLink(stale);
    EXPECT_EQ(expired.status, 410);
    EXPECT_EQ(expired.json, error("expired"));
    EXPECT_EQ(verifyCode("ada@example.com", backend.lastCode("ada@example.com")).json,
              error("expired"));

    ASSERT_EQ(sendLink("ada@example.com").status, 200);
    const QString fresh = backend.lastLinkToken("ada@example.com");
    // Had the backend handed out the old token again, the checks below would say nothing about a
    // new link.
    ASSERT_NE(fresh, stale);
    const Answer first = verifyLink(fresh);
    EXPECT_EQ(first.status, 200);
    EXPECT_FALSE(first.token.empty());
    const Answer second = verifyLink(fresh);
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.json, error("already_used"));
    // The link and the code of one e-mail are one sign-in.
    EXPECT_EQ(verifyCode("ada@example.com", backend.lastCode("ada@example.com")).status, 409);
}

// Five mails to one address pass and the sixth is refused. The count is kept for each address, so
// Bob can still be mailed while Ada is limited, and after eleven minutes Ada can be mailed again.
TEST_F(BackendRoutesTest, TooManyCodesForOneAddressAreRateLimited) {
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(sendLink("ada@example.com").status, 200);
    const Answer limited = sendLink("ada@example.com");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json, error("rate_limited"));
    EXPECT_EQ(sendLink("bob@example.com").status, 200);
    backend.advance(11 * 60);
    EXPECT_EQ(sendLink("ada@example.com").status, 200);
}

// Follows the password account from the settings created at first start, through a wrong and a
// right sign-in, to a restart on the same data folder. The password is taken from the running
// server because it is not a fixed value in the test.
TEST_F(BackendRoutesTest, ReviewAccountUsesThePasswordFromItsPrivateSettings) {
    const localbackend::BackendSettings& settings = backend.server().settings();
    ASSERT_GE(settings.reviewPassword.size(), 12);
    EXPECT_TRUE(backend.server().createdSettings());
    const QString settingsPath = QDir(backend.dataDir()).filePath("settings.json");
    // The mask keeps the owner, group and other bits and drops Qt's separate bits for the current
    // user, which would otherwise repeat the owner's. What remains must be read and write for the
    // owner only, mode 0600; the folder below also needs execute, mode 0700.
    EXPECT_EQ(QFile::permissions(settingsPath) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFile::permissions(backend.dataDir()) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const Answer wrong = call("POST", "/api/auth/sign-in/email",
                              {{"email", settings.reviewEmail}, {"password", "guess"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_TRUE(wrong.token.empty());
    const Answer right =
        call("POST", "/api/auth/sign-in/email",
             {{"email", settings.reviewEmail}, {"password", settings.reviewPassword}});
    EXPECT_EQ(right.status, 200);
    ASSERT_FALSE(right.token.empty());
    EXPECT_EQ(right.json["user"].toObject()["email"], settings.reviewEmail);

    // Only the token's digest is stored.
    {
        localbackend::BackendStore& store = backend.server().store();
        // The server's threads use the same store, so the lock is held while the rows are read.
        // The enclosing block ends the query and releases the lock before the backend is
        // restarted.
        auto guard = store.lock();
        auto row = store.prepare("SELECT token_hash FROM sessions");
        QStringList stored;
        while (row.next())
            stored.append(row.text(0));
        // Comparing with a list of one also shows that the refused sign-in above left no session
        // behind: the only row belongs to the right password, and it holds the hash instead of the
        // token.
        EXPECT_EQ(stored,
                  QStringList{localbackend::Secrets::hash(QString::fromStdString(right.token))});
    }

    // The password and the session survive a restart.
    const QString password = settings.reviewPassword;
    backend.restart();
    // False here means that the second start read the existing settings file instead of making a
    // new one with another password.
    EXPECT_FALSE(backend.server().createdSettings());
    EXPECT_EQ(backend.server().settings().reviewPassword, password);
    EXPECT_EQ(call("GET", "/api/user/profile", {}, right.token).status, 200);
}

// Runs one account's day through logging, planning, verifying, editing, deleting and new targets.
// Each step starts from the totals the previous one left, so a changed amount near the top shifts
// the expected numbers further down.
TEST_F(BackendRoutesTest, CardActionRoutesChangeTheDay) {
    const std::string token = signIn("ada@example.com");
    const QJsonObject empty = day(token, today);
    EXPECT_EQ(empty["totals"].toObject()["kcal"], 0);
    // Four kcal for each gram of protein and carbohydrate and nine for fat: 600 + 880 + 630 =
    // 2110.
    EXPECT_EQ(empty["targets"].toObject()["kcal"], 2110); // 150 P, 220 C, 70 F
    EXPECT_EQ(empty["streak"].toObject()["current"], 0);

    // Logging: 200 g of egg is eaten at once.
    const Answer added = call(
        "POST", "/api/tools/add-meal-entries",
        {{"date", today},
         {"entries", QJsonArray{QJsonObject{
                         {"foodId", "food-egg"}, {"mealType", "breakfast"}, {"amountG", 200}}}}},
        token);
    ASSERT_EQ(added.status, 200) << added.body;
    EXPECT_EQ(added.json["createdCount"], 1);
    const QString eggId = added.json["ids"].toArray().first().toString();
    // 286 kcal for 200 g puts egg at 143 kcal per 100 g, the figure behind the later totals.
    EXPECT_EQ(day(token, today)["totals"].toObject()["kcal"], 286);

    // A committed plan is planned, not eaten, until it is verified.
    const Answer committed =
        call("POST", "/api/tools/commit-meal-plan",
             {{"planDate", today},
              {"meals", QJsonArray{QJsonObject{
                            {"foodId", "food-rice"}, {"mealType", "lunch"}, {"amountG", 100}}}}},
             token);
    ASSERT_EQ(committed.status, 200) << committed.body;
    EXPECT_FALSE(committed.json["planId"].toString().isEmpty());
    const QJsonArray planned = committed.json["entryIds"].toArray();
    ASSERT_EQ(planned.size(), 1);
    QJsonObject state = day(token, today);
    // The two entries are the eaten egg and the planned rice. The day's totals count only what was
    // eaten, 286, while the plan's totals count both: 286 + 130 for 100 g of rice = 416.
    EXPECT_EQ(state["plan"].toObject()["entries"].toArray().size(), 2);
    EXPECT_EQ(state["totals"].toObject()["kcal"], 286);
    EXPECT_EQ(state["plan"].toObject()["totals"].toObject()["kcal"], 416);
    // Saving an overlapping plan again adds nothing twice: the eaten
    // breakfast stays eaten and the planned rice is taken over, not doubled.
    const Answer again =
        call("POST", "/api/tools/commit-meal-plan",
             {{"planDate", today},
              {"meals",
               QJsonArray{
                   QJsonObject{{"foodId", "food-egg"}, {"mealType", "breakfast"}, {"amountG", 50}},
                   QJsonObject{{"foodId", "food-rice"}, {"mealType", "lunch"}, {"amountG", 100}}}}},
             token);
    ASSERT_EQ(again.status, 200) << again.body;
    // The same id comes back for the rice, so the entry was reused. The egg's id is not in the
    // list, and its amount stays 200 g although the second plan asked for 50 g.
    EXPECT_EQ(again.json["entryIds"].toArray(), planned);
    state = day(token, today);
    EXPECT_EQ(state["plan"].toObject()["entries"].toArray().size(), 2);
    EXPECT_EQ(state["totals"].toObject()["kcal"], 286);
    EXPECT_EQ(state["plan"].toObject()["totals"].toObject()["kcal"], 416);
    const Answer verified =
        call("POST", "/api/tools/verify-meal-entries", {{"ids", planned}}, token);
    EXPECT_EQ(verified.json["verifiedCount"], 1);
    // Verifying turns the rice into eaten food, so the day's totals catch up with the plan's 416.
    EXPECT_EQ(verified.json["totalsAfter"].toObject()["kcal"], 416);

    // Amount, then removal.
    call("POST", "/api/tools/update-meal-entries",
         {{"edits",
           QJsonArray{QJsonObject{{"id", eggId}, {"changes", QJsonObject{{"amountG", 100}}}}}}},
         token);
    // Halving the egg to 100 g leaves 143 + 130 = 273; deleting it below leaves only the rice's
    // 130.
    EXPECT_EQ(day(token, today)["totals"].toObject()["kcal"], 273);
    EXPECT_EQ(call("POST", "/api/tools/delete-meal-entries", {{"ids", QJsonArray{eggId}}}, token)
                  .json["deletedCount"],
              1);
    EXPECT_EQ(day(token, today)["totals"].toObject()["kcal"], 130);

    // Day type and targets.
    EXPECT_EQ(
        call("POST", "/api/tools/set-day-type", {{"targetTypeId", "rest"}, {"date", today}}, token)
            .status,
        200);
    state = day(token, today);
    EXPECT_EQ(state["activeTargetType"].toObject()["id"], "rest");
    // The source tells that this day type was set for the date by a call.
    EXPECT_EQ(state["activeTargetSource"], "explicit");
    EXPECT_EQ(state["targets"].toObject()["kcal"], 1915);
    // 100 × 4 + 100 × 4 + 50 × 9 = 1250. The targets are saved for the type "rest", which was made
    // today's type above; that is why the day read next shows them.
    EXPECT_EQ(call("POST", "/api/tools/set-macro-targets",
                   {{"proteinG", 100},
                    {"carbsG", 100},
                    {"fatG", 50},
                    {"effectiveDate", today},
                    {"targetTypeId", "rest"}},
                   token)
                  .json["kcal"],
              1250);
    EXPECT_EQ(day(token, today)["targets"].toObject()["kcal"], 1250);

    // Refusals: a tool route's in its envelope, the others as 400.
    const Answer unknownFood = call(
        "POST", "/api/tools/add-meal-entries",
        {{"entries", QJsonArray{QJsonObject{{"foodId", "nope"}, {"mealType", "lunch"}}}}}, token);
    // The HTTP status is 200 although nothing was logged, so a caller of this route has to look
    // for "error" in the body.
    EXPECT_EQ(unknownFood.status, 200);
    EXPECT_EQ(unknownFood.json, error("food_not_found"));
    const Answer badTargets =
        call("POST", "/api/tools/set-macro-targets",
             {{"proteinG", -1}, {"carbsG", 100}, {"fatG", 50}, {"effectiveDate", today}}, token);
    EXPECT_EQ(badTargets.status, 400);
    EXPECT_EQ(badTargets.json, error("invalid_targets"));
    // Goes through call() because day() expects a 200 and would report the intended refusal as a
    // failure.
    EXPECT_EQ(call("GET", "/api/chat/day-state?date=yesterday", {}, token).status, 400);

    // Another user sees none of it.
    EXPECT_EQ(day(signIn("bob@example.com"), today)["plan"].toObject()["entries"].toArray().size(),
              0);
}

// The AI food search splits the text into terms with their grams and the
// catalogue's candidates; adding a food and changing its visibility are for
// accounts only.
TEST_F(BackendRoutesTest, FoodSearchTermsAndVisibility) {
    // Ada owns the food added here, Bob is the other account and a guest comes last. The order
    // matters: Bob must fail to find the food while it is private before it is made public.
    const std::string token = signIn("ada@example.com");
    const Answer parsed = call("POST", "/api/tools/parse-food-search",
                               {{"text", "150g rice, egg and dragon fruit"}}, token);
    ASSERT_EQ(parsed.status, 200) << parsed.body;
    const QJsonArray terms = parsed.json["terms"].toArray();
    ASSERT_EQ(terms.size(), 3);
    // Terms keep the order of the text, and the amount is split off: "150g rice" gives the term
    // "rice" with quantityG 150.
    EXPECT_EQ(terms[0]["term"], "rice");
    EXPECT_EQ(terms[0]["quantityG"], 150);
    // When there are candidates, the first one is the preselected one.
    EXPECT_EQ(terms[0]["preselectedFoodId"], terms[0]["candidates"][0]["foodId"]);
    // With no amount in the text the key is left out, not set to zero or null. In the same way, a
    // term without candidates stays in the list but carries no preselectedFoodId.
    EXPECT_FALSE(terms[1].toObject().contains("quantityG"));
    EXPECT_EQ(terms[2]["candidates"].toArray().size(), 0);
    EXPECT_FALSE(terms[2].toObject().contains("preselectedFoodId"));

    // A proposed food joins the catalogue as the user's own, with the
    // visibility chosen.
    const Answer confirmed = call("POST", "/api/tools/confirm-food-add",
                                  {{"name", "Oat milk"},
                                   {"proteinG", 1},
                                   {"carbsG", 6.5},
                                   {"fatG", 1.5},
                                   {"calories", 46},
                                   {"isPublic", false}},
                                  token);
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    const QJsonValue oatMilk = confirmed.json["id"];
    EXPECT_TRUE(oatMilk.toString().startsWith("food-"));
    // Searches as the account whose token is given, since what is found depends on who asks. The
    // text yields one term, so its candidates are the whole result.
    const auto candidates = [&](const std::string& who) {
        return call("POST", "/api/tools/parse-food-search", {{"text", "oat milk"}}, who)
            .json["terms"][0]["candidates"]
            .toArray();
    };
    EXPECT_EQ(candidates(token).first()["foodId"], oatMilk);

    // Another account neither finds the private food nor changes any food
    // but its own: another's, the catalogue's and none look the same.
    const std::string bob = signIn("bob@example.com");
    EXPECT_TRUE(candidates(bob).isEmpty());
    // Bob's private target, a catalogue food and an id that does not exist all get the same 404,
    // so the answer does not give away that Ada's food exists.
    for (const QJsonValue& id : {oatMilk, QJsonValue("food-oats"), QJsonValue("nope")}) {
        const Answer refused =
            call("POST", "/api/tools/update-food",
                 {{"id", id}, {"changes", QJsonObject{{"isPublic", true}}}}, bob);
        EXPECT_EQ(refused.status, 404) << id.toString().toStdString();
        EXPECT_EQ(refused.json, error("not_found"));
    }
    // Asked again after the refusals, because a refused update that still took effect would make
    // the food show up here.
    EXPECT_TRUE(candidates(bob).isEmpty());

    // Its owner makes it public: then everyone finds it.
    const Answer made =
        call("POST", "/api/tools/update-food",
             {{"id", oatMilk}, {"changes", QJsonObject{{"isPublic", true}}}}, token);
    ASSERT_EQ(made.status, 200) << made.body;
    EXPECT_EQ(made.json["updated"]["isPublic"], true);
    ASSERT_EQ(candidates(bob).size(), 1);
    EXPECT_EQ(candidates(bob).first()["foodId"], oatMilk);

    // Numbers no food has are refused and nothing is stored.
    const QList<QPair<const char*, QJsonValue>> badNumbers = {
        {"calories", -1e308},         {"calories", 1e308}, {"calories", -1},  {"proteinG", "x"},
        {"carbsG", QJsonValue::Null}, {"fatG", 5000},      {"proteinG", true}};
    for (const auto& [key, value] : badNumbers) {
        QJsonObject body{{"name", "Broken bar"}, {"proteinG", 1},   {"carbsG", 1}, {"fatG", 1},
                         {"calories", 9},        {"isPublic", true}};
        // insert() replaces the value under an existing key, so each round has exactly one
        // unusable field among otherwise unchanged ones, and the failure message names it.
        body.insert(QLatin1String(key), value);
        const Answer refused = call("POST", "/api/tools/confirm-food-add", body, token);
        EXPECT_EQ(refused.status, 400) << key << " " << refused.body;
        EXPECT_EQ(refused.json, error("invalid_request")) << key;
    }
    // The refused bodies asked for a public food, so one that had been stored in spite of its 400
    // would turn up in this search.
    EXPECT_EQ(call("POST", "/api/tools/parse-food-search", {{"text", "broken bar"}}, token)
                  .json["terms"][0]["candidates"]
                  .toArray()
                  .size(),
              0);

    const Answer guest = call("POST", "/api/auth/guest-session", {{"deviceId", "device-1"}});
    const std::string guestToken = guest.json["bearerToken"].toString().toStdString();
    ASSERT_FALSE(guestToken.empty()) << guest.body;
    const Answer update =
        call("POST", "/api/tools/update-food",
             {{"id", "food-oats"}, {"changes", QJsonObject{{"isPublic", false}}}}, guestToken);
    // The same catalogue food gives a signed-in account 404 but a guest 403: being a guest is the
    // reason given, whatever the food.
    EXPECT_EQ(update.status, 403);
    EXPECT_EQ(update.json, error("guest_read_only"));
    const Answer add = call("POST", "/api/tools/confirm-food-add", {{"name", "Mine"}}, guestToken);
    // The body holds only a name and no nutrition numbers, yet the answer is about the guest and
    // not about the request.
    EXPECT_EQ(add.status, 403);
    EXPECT_EQ(add.json, error("guest_read_only"));
}

// Checks one turn twice, first as the frames that were streamed and then as the messages stored in
// the day's thread, and requires the tool output to be the same in both. It then sends the history
// back as a client does on its next turn.
TEST_F(BackendRoutesTest, AChatTurnStreamsFramesAndLandsInTheDaysThread) {
    const std::string token = signIn("ada@example.com");
    const QJsonObject turn{
        {"date", today},
        {"messages", QJsonArray{QJsonObject{
                         {"id", "U1"},
                         {"role", "user"},
                         {"parts", QJsonArray{QJsonObject{{"type", "text"},
                                                          {"text", "Log 3 eggs please"}}}}}}}};
    const Answer answer = call("POST", "/api/chat", turn, token);
    ASSERT_EQ(answer.status, 200);

    QStringList types;
    QJsonObject output;
    // Blank lines between events are skipped, so every remaining line has to carry data. Cutting
    // six characters removes the "data: " prefix.
    for (const QString& line :
         QString::fromStdString(answer.body).split('\n', Qt::SkipEmptyParts)) {
        ASSERT_TRUE(line.startsWith("data: ")) << line.toStdString();
        const QString payload = line.mid(6);
        // The closing marker is not JSON, so it is recorded and skipped before the parser sees it.
        if (payload == "[DONE]") {
            types.append(payload);
            continue;
        }
        const QJsonObject frame = QJsonDocument::fromJson(payload.toUtf8()).object();
        // Each type is recorded the first time it appears, which folds a run of text deltas into
        // one. Step frames are recorded every time, so both steps show. A type seen in the first
        // step and repeated in the second therefore leaves no trace in the list.
        if (!types.contains(frame["type"].toString()) || frame["type"].toString().endsWith("-step"))
            types.append(frame["type"].toString());
        if (frame["type"] == "tool-output-available")
            output = frame["output"].toObject();
    }
    EXPECT_EQ(types,
              QStringList({"start", "start-step", "reasoning-start", "reasoning-delta",
                           "reasoning-end", "text-start", "text-delta", "text-end",
                           "tool-input-start", "tool-input-available", "tool-output-available",
                           "finish-step", "start-step", "finish-step", "finish", "[DONE]"}));
    // Three eggs of 50 g each were logged as eaten.
    EXPECT_EQ(output["entries"].toArray().first().toObject()["amountG"], 150);
    // 150 g at 143 kcal per 100 g is 214.5, reported as 215.
    EXPECT_EQ(day(token, today)["totals"].toObject()["kcal"], 215);

    const QJsonArray threads =
        call("GET", "/api/chat/threads", {}, token).json["threads"].toArray();
    ASSERT_EQ(threads.size(), 1);
    EXPECT_EQ(threads[0].toObject()["threadLocalDate"], today);
    const std::string threadId = threads[0].toObject()["id"].toString().toStdString();
    const QJsonArray messages =
        call("GET", "/api/chat/threads/" + threadId + "/messages", {}, token)
            .json["messages"]
            .toArray();
    ASSERT_EQ(messages.size(), 2);
    // The user's message keeps the id the client gave it, which is how a message sent again can be
    // recognised.
    EXPECT_EQ(messages[0].toObject()["id"], "U1");
    const QJsonArray parts = messages[1].toObject()["parts"].toArray();
    const auto tool = std::find_if(parts.begin(), parts.end(), [](const QJsonValue& part) {
        return part.toObject()["type"] == "tool-addMealEntries";
    });
    // Has to stop the test on a missing part, because the lines below dereference the iterator.
    ASSERT_NE(tool, parts.end());
    EXPECT_EQ(tool->toObject()["state"], "output-available");
    EXPECT_EQ(tool->toObject()["output"].toObject(), output);

    // Sending the same history again adds only the new turn.
    QJsonArray again = turn["messages"].toArray();
    // The stored answer goes back exactly as it was read, between the two user messages, as part
    // of the history.
    again.append(messages[1]);
    again.append(
        QJsonObject{{"id", "U2"},
                    {"role", "user"},
                    {"parts", QJsonArray{QJsonObject{{"type", "text"}, {"text", "hello"}}}}});
    ASSERT_EQ(call("POST", "/api/chat", {{"date", today}, {"messages", again}}, token).status, 200);
    // Four messages are U1, its answer, U2 and its answer. Storing the repeated history as new
    // would have left six.
    EXPECT_EQ(call("GET", "/api/chat/threads/" + threadId + "/messages", {}, token)
                  .json["messages"]
                  .toArray()
                  .size(),
              4);

    // Someone else's thread does not exist for another user.
    EXPECT_EQ(
        call("GET", "/api/chat/threads/" + threadId + "/messages", {}, signIn("bob@example.com"))
            .status,
        404);
}

// Tests the choice of script directly, without a server. The phrases differ in case and have other
// words around them, so matching cannot depend on the exact sentence.
TEST_F(BackendRoutesTest, EveryScriptIsPickedByItsWords) {
    const localbackend::ChatScripts scripts = localbackend::ChatScripts::builtIn();
    EXPECT_EQ(scripts.pick("Could you PLAN MY DAY?").name, "plan-day");
    EXPECT_EQ(scripts.pick("log 2 eggs").name, "log-eggs");
    EXPECT_EQ(scripts.pick("How am I doing?").name, "today-totals");
    EXPECT_EQ(scripts.pick("hello there").name, "fallback");

    EXPECT_EQ(scripts.pick("search oats").name, "search-oats");
    EXPECT_EQ(scripts.pick("broken totals").name, "broken-totals");
    EXPECT_EQ(scripts.pick("commit plan").name, "commit-plan");
    EXPECT_EQ(scripts.pick("call 40012345").name, "barcode");
    EXPECT_EQ(scripts.pick("Please add food").name, "add-food");
    EXPECT_EQ(scripts.pick("switch language").name, "switch-language");
    // The words are those of plan-day above; the second argument alone changes the choice, so it
    // takes precedence over the words.
    EXPECT_EQ(scripts.pick("plan my day", 1).name, "images");
}

// Without the demo settings a new account starts empty and no tool is a card.
TEST_F(BackendRoutesTest, DemoWeekAndCardToolsAreOffUnlessAskedFor) {
    const QJsonObject state = day(signIn("ada@example.com"), today);
    EXPECT_EQ(state["plan"].toObject()["entries"].toArray().size(), 0);
    // The key is absent, not present with an empty value.
    EXPECT_FALSE(state.contains("toolDisplay"));
    // The day types come with any new account and do not depend on the demo data.
    EXPECT_EQ(state["availableTargetTypes"].toArray().size(), 3);
    EXPECT_EQ(state["catchUpSlots"].toArray().size(), 0);
}

// Ada uploads and reads back an image that Bob cannot fetch; an upload over the size limit is then
// refused.
TEST_F(BackendRoutesTest, ImagesAreServedToTheirOwnerOnly) {
    const std::string ada = signIn("ada@example.com");
    // The text is 23 bytes, so the length of 24 takes in the terminating zero as well. Without the
    // explicit length the string would stop before it; with it, the comparison below also covers a
    // zero byte inside the data.
    const std::string jpeg("\xff\xd8\xff\xe0 not really a photo", 24);
    // Uses its own client because call() sends JSON bodies only and an upload is multipart form
    // data.
    httplib::Client http("127.0.0.1", backend.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + ada}};
    auto upload =
        http.Post("/api/uploads/image", headers,
                  httplib::MultipartFormDataItems{{"image", jpeg, "photo.jpg", "image/jpeg"}});
    ASSERT_TRUE(upload);
    ASSERT_EQ(upload->status, 200) << upload->body;
    const QString key =
        QJsonDocument::fromJson(QByteArray::fromStdString(upload->body)).object()["key"].toString();
    ASSERT_TRUE(key.startsWith("r2://"));
    const std::string query =
        "/api/uploads/img?key=" + QUrl::toPercentEncoding(key.mid(5)).toStdString();

    auto fetched = http.Get(query, headers);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(fetched->body, jpeg);
    EXPECT_EQ(fetched->get_header_value("Content-Type"), "image/jpeg");
    // Bob's token is valid, so the 404 comes from ownership and not from a failed sign-in.
    EXPECT_EQ(call("GET", query, {}, signIn("bob@example.com")).status, 404);

    // One byte more than 10 MiB, 10,485,761 in all, just past the limit.
    const std::string huge(10 * 1024 * 1024 + 1, 'x');
    auto tooLarge =
        http.Post("/api/uploads/image", headers,
                  httplib::MultipartFormDataItems{{"image", huge, "photo.jpg", "image/jpeg"}});
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, 413);
}

// Leaves a meal and a profile value behind before deleting, so that the second sign-in with the
// same address has something to find if the deletion were incomplete.
TEST_F(BackendRoutesTest, AccountDeletionEndsTheSessionAndForgetsTheData) {
    const std::string token = signIn("ada@example.com");
    call("POST", "/api/tools/add-meal-entries",
         {{"entries", QJsonArray{QJsonObject{
                          {"foodId", "food-egg"}, {"mealType", "lunch"}, {"amountG", 100}}}}},
         token);
    ASSERT_EQ(call("PUT", "/api/user/profile", {{"gender", "female"}}, token).status, 200);
    EXPECT_EQ(day(token, today)["gender"], "female");

    const Answer deleted = call("DELETE", "/api/account", {}, token);
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.body, "{}");
    // The token was good one call earlier; the deletion ended the session along with the account.
    EXPECT_EQ(call("GET", "/api/chat/day-state", {}, token).status, 401);

    const std::string again = signIn("ada@example.com");
    const QJsonObject fresh = day(again, today);
    EXPECT_EQ(fresh["plan"].toObject()["entries"].toArray().size(), 0);
    // The account is new although the address is the same, so the key is missing as it is for
    // someone who never set it.
    EXPECT_FALSE(fresh.contains("gender"));
}

} // namespace

TEST_F(BackendRoutesTest, ASecondBackendRefusesAPortAlreadyInUse) {
    QTemporaryDir data;
    localbackend::BackendServer::Options options;
    // The second server gets a data folder of its own, leaving the port as the only thing the two
    // share. The temporary folder is declared first and so outlives the server that uses it.
    options.dataDir = data.filePath(QStringLiteral("second"));
    options.port = backend.port();
    options.console = [](const QString&) {};
    localbackend::BackendServer second(options);
    // Only start() is expected to throw. Constructing the server, just above, must succeed even
    // while the port is taken.
    EXPECT_THROW(second.start(), std::runtime_error);
}

// A card's save or mark-eaten is kept with its tool call only when it
// changed the day: the history must not show a card saved over nothing.
TEST_F(BackendRoutesTest, AnActionThatChangedNothingIsNotRecordedWithItsCard) {
    const std::string token = signIn("cards@example.com");
    const QJsonObject turn{
        {"date", today},
        {"messages", QJsonArray{QJsonObject{
                         {"id", "U1"},
                         {"role", "user"},
                         {"parts", QJsonArray{QJsonObject{{"type", "text"},
                                                          {"text", "Log 3 eggs please"}}}}}}}};
    ASSERT_EQ(call("POST", "/api/chat", turn, token).status, 200);
    const QJsonArray threads =
        call("GET", "/api/chat/threads", {}, token).json["threads"].toArray();
    ASSERT_EQ(threads.size(), 1);
    const QString threadId = threads[0].toObject()["id"].toString();
    // Reads the thread afresh on every call, so it shows what is stored at that moment. It looks
    // only at the last message, the assistant's answer, and returns an empty id when the tool call
    // is not there.
    const auto toolPart = [&] {
        const QJsonArray messages =
            call("GET", "/api/chat/threads/" + threadId.toStdString() + "/messages", {}, token)
                .json["messages"]
                .toArray();
        for (const QJsonValue& part : messages.last().toObject()["parts"].toArray()) {
            if (part.toObject()["type"] == "tool-addMealEntries")
                return std::pair(messages.last().toObject()["id"].toString(), part.toObject());
        }
        return std::pair(QString(), QJsonObject());
    };
    // Kept as a snapshot for the ids and the logged meal; the recorded actions are always read
    // again through actions().
    const auto [messageId, logged] = toolPart();
    ASSERT_FALSE(messageId.isEmpty());
    // The chat message named no meal, so the test asks which one the eggs went to instead of
    // assuming it.
    const QString eatenMeal =
        logged["output"].toObject()["entries"].toArray().first().toObject()["mealType"].toString();
    ASSERT_FALSE(eatenMeal.isEmpty());
    // Points an action at the tool call that produced the card: thread, message and call id
    // together. The action id is built from the type, so both commitPlan attempts below carry the
    // same one.
    const auto chatRef = [&](const char* type) {
        return QJsonObject{
            {"threadId", threadId},
            {"messageId", messageId},
            {"toolCallId", logged["toolCallId"]},
            {"action", QJsonObject{{"id", "A-" + QString::fromLatin1(type)}, {"type", type}}},
            {"source", "ios"}};
    };
    // A missing "actions" key reads as an empty array, so isEmpty() holds whether the key is
    // absent or the list is empty.
    const auto actions = [&] { return toolPart().second["actions"].toArray(); };

    // The meal already eaten takes nothing of a plan: nothing saved, nothing recorded.
    const Answer nothing =
        call("POST", "/api/tools/commit-meal-plan",
             {{"planDate", today},
              {"meals", QJsonArray{QJsonObject{
                            {"foodId", "food-rice"}, {"mealType", eatenMeal}, {"amountG", 100}}}},
              {"chatRef", chatRef("commitPlan")}},
             token);
    ASSERT_EQ(nothing.status, 200) << nothing.body;
    // The request counts as successful with nothing written, so the count is what separates it
    // from a real save, not the status.
    EXPECT_EQ(nothing.json["entryCount"], 0);
    EXPECT_TRUE(actions().isEmpty());
    const Answer none =
        call("POST", "/api/tools/verify-meal-entries",
             {{"ids", QJsonArray{"no-such-entry"}}, {"chatRef", chatRef("markEaten")}}, token);
    EXPECT_EQ(none.json["verifiedCount"], 0);
    EXPECT_TRUE(actions().isEmpty());

    // A save that wrote an entry is recorded as done.
    const QString other =
        eatenMeal == "dinner" ? QStringLiteral("lunch") : QStringLiteral("dinner");
    const Answer saved = call(
        "POST", "/api/tools/commit-meal-plan",
        {{"planDate", today},
         {"meals",
          QJsonArray{QJsonObject{{"foodId", "food-rice"}, {"mealType", other}, {"amountG", 100}}}},
         {"chatRef", chatRef("commitPlan")}},
        token);
    EXPECT_EQ(saved.json["entryCount"], 1);
    // Exactly one action: this save was recorded, and neither of the two earlier attempts was
    // added late.
    ASSERT_EQ(actions().size(), 1);
    EXPECT_EQ(actions()[0].toObject()["type"], "commitPlan");
    EXPECT_EQ(actions()[0].toObject()["status"], "done");
}

// The stand-in's guest sessions: a setting that makes them busy, and a guest
// whose day starts empty.

#include "BackendCallsTest.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Follows a guest session from its minting to its handover to an account. The guest-session route
// returns a bearer token, with which the guest chats, and a session id, which a later sign-in
// passes as guestSessionId to bring the guest's chat along. The order matters: the session must
// exist and be live before sendLink asks for the link or code, and the verification comes last.
// Tests look for the result in the thread lists of both sides, and move the backend's clock where
// lifetimes count.
class GuestSessionRoutesTest : public BackendCallsTest {};

// Runs against a backend with demo days seeded, so that a new account already has planned days
// behind it when the guest's chat arrives.
class SeededGuestSessionRoutesTest : public BackendCallsTest {
protected:
    SeededGuestSessionRoutesTest()
        : BackendCallsTest(/*seedDemoDays=*/true, /*toolDisplayCards=*/true) {}
};

TEST_F(GuestSessionRoutesTest, TheBusySettingRefusesGuestSessionsAsRateLimited) {
    const QString path = QDir(backend.dataDir()).filePath(QStringLiteral("settings.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole object is read and written back with one key changed, so the other settings
    // survive.
    QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // The fallback of true makes a missing key fail here as well: the setting has to be present
    // and off.
    EXPECT_FALSE(settings.value(QStringLiteral("guestSessionRateLimited")).toBool(true));
    settings.insert(QStringLiteral("guestSessionRateLimited"), true);
    // The old content has to go first: "true" is shorter than "false", so writing over it would
    // leave a stray tail and break the JSON.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(settings).toJson());
    // Closing flushes the buffered text to disk before the backend restarts with the new setting.
    file.close();
    backend.restart();

    const Answer busy = call("POST", "/api/auth/guest-session", {{"deviceId", "D1"}});
    EXPECT_EQ(busy.status, 429);
    EXPECT_EQ(busy.json.value(QStringLiteral("error")).toString(), QStringLiteral("rate_limited"));
    // Users still sign in.
    EXPECT_FALSE(signIn("ada@example.com").empty());
}

TEST_F(GuestSessionRoutesTest, AGuestsDayAndChatStartEmpty) {
    const std::string guest =
        call("POST", "/api/auth/guest-session", {{"deviceId", "D1"}, {"locale", "en_GB"}})
            .json.value(QStringLiteral("bearerToken"))
            .toString()
            .toStdString();
    ASSERT_FALSE(guest.empty());
    const Answer threads = call("GET", "/api/chat/threads", {}, guest);
    // The status is checked too, because a reply without "threads" would also read as an empty
    // array.
    EXPECT_EQ(threads.status, 200);
    EXPECT_TRUE(threads.json.value(QStringLiteral("threads")).toArray().isEmpty());
}

TEST_F(GuestSessionRoutesTest, SigningInWithTheGuestSessionKeepsTheDemosPlanToSave) {
    const Answer session = call("POST", "/api/auth/guest-session", {{"deviceId", "D1"}});
    const std::string guest = session.json["bearerToken"].toString().toStdString();
    // The token lets the guest act; the id only names the session when an account signs in.
    const QString guestId = session.json["sessionId"].toString();
    ASSERT_FALSE(guest.empty());
    // The demo: the guest answers the greeting and gets a plan.
    const QJsonObject turn{
        {"date", today},
        {"messages",
         QJsonArray{QJsonObject{
             {"id", "U-demo"},
             {"role", "user"},
             {"parts", QJsonArray{QJsonObject{{"type", "text"},
                                              {"text", "160g protein, 70g fat, 200g carbs"}}}}}}}};
    // Sent with the guest's token, so the conversation and its plan belong to the guest until the
    // sign-in.
    ASSERT_EQ(call("POST", "/api/chat", turn, guest).status, 200);

    ASSERT_EQ(sendLink("ada@example.com").status, 200);
    const Answer signedIn = call("POST", "/api/auth/native-verify-code",
                                 {{"email", "ada@example.com"},
                                  {"code", backend.lastCode("ada@example.com")},
                                  {"guestSessionId", guestId}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    const std::string token = signedIn.token;

    // The account's today holds the demo's conversation, its plan card among
    // it, and the guest holds it no more.
    QString threadId;
    // The thread is found by its date, as its id is needed to fetch the messages.
    for (const QJsonValue& thread :
         call("GET", "/api/chat/threads", {}, token).json["threads"].toArray()) {
        if (thread["threadLocalDate"] == today)
            threadId = thread["id"].toString();
    }
    ASSERT_FALSE(threadId.isEmpty());
    const QJsonArray messages =
        call("GET", "/api/chat/threads/" + threadId.toStdString() + "/messages", {}, token)
            .json["messages"]
            .toArray();
    // The user's turn and the plan card may sit in different messages, so both flags gather over
    // the whole list.
    bool hasUserTurn = false;
    bool hasPlan = false;
    for (const QJsonValue& message : messages) {
        hasUserTurn = hasUserTurn || message["id"] == "U-demo";
        for (const QJsonValue& part : message["parts"].toArray())
            hasPlan = hasPlan || part["type"] == "tool-proposeMealPlan";
    }
    EXPECT_TRUE(hasUserTurn);
    EXPECT_TRUE(hasPlan);
    EXPECT_TRUE(call("GET", "/api/chat/threads", {}, guest).json["threads"].toArray().isEmpty());

    // A user's id passed as a guest's moves nothing of theirs.
    ASSERT_EQ(sendLink("bob@example.com").status, 200);
    const Answer bob = verifyCode("bob@example.com", backend.lastCode("bob@example.com"));
    const QString bobId = bob.json["user"]["id"].toString();
    ASSERT_FALSE(bobId.isEmpty());
    // Keeps the date and replaces only the messages, so this turn also lands in today's chat.
    QJsonObject bobTurn = turn;
    bobTurn["messages"] = QJsonArray{
        QJsonObject{{"id", "U-bob"},
                    {"role", "user"},
                    {"parts", QJsonArray{QJsonObject{{"type", "text"}, {"text", "hello"}}}}}};
    // Bob needs a thread of his own, or there would be nothing to move and the checks below would
    // pass for no reason.
    ASSERT_EQ(call("POST", "/api/chat", bobTurn, bob.token).status, 200);
    ASSERT_EQ(sendLink("cy@example.com").status, 200);
    // The wrong id doesn't fail the sign-in; it is passed over and the account starts without
    // threads.
    const Answer cy = call("POST", "/api/auth/native-verify-code",
                           {{"email", "cy@example.com"},
                            {"code", backend.lastCode("cy@example.com")},
                            {"guestSessionId", bobId}});
    ASSERT_EQ(cy.status, 200);
    EXPECT_TRUE(call("GET", "/api/chat/threads", {}, cy.token).json["threads"].toArray().isEmpty());
    // Bob's one conversation is still with him.
    EXPECT_EQ(call("GET", "/api/chat/threads", {}, bob.token).json["threads"].toArray().size(), 1);
}

// Only a live guest session, already live when the link or code was asked
// for, is carried into the account that link or code signs in.
TEST_F(GuestSessionRoutesTest, OnlyALiveGuestSessionOfTheAskIsCarriedOver) {
    // A guest with a turn of its own in today's chat.
    const auto guestWithChat = [this] {
        // Each call mints a new session, even for the same device id, and the message id is built
        // from the session id to keep it distinct. Only the id is returned, as the carry-over
        // needs no guest token.
        const Answer session = call("POST", "/api/auth/guest-session", {{"deviceId", "D1"}});
        const QString id = session.json["sessionId"].toString();
        const QJsonObject turn{
            {"date", today},
            {"messages",
             QJsonArray{QJsonObject{
                 {"id", "U-" + id},
                 {"role", "user"},
                 {"parts", QJsonArray{QJsonObject{{"type", "text"}, {"text", "hello"}}}}}}}};
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // returns the id.
        EXPECT_EQ(
            call("POST", "/api/chat", turn, session.json["bearerToken"].toString().toStdString())
                .status,
            200);
        return id;
    };
    // An account with nothing carried into it lists no threads in this fixture, so one thread is
    // proof enough. That holds only while each case signs in with an address not used before in
    // the test.
    const auto carried = [this](const std::string& token) {
        return !call("GET", "/api/chat/threads", {}, token).json["threads"].toArray().isEmpty();
    };
    // Redeems the latest link or code sent to the address, so sendLink must come first. The link
    // request carries no email, as its token stands for the address; the code needs both.
    const auto verify = [this](const QString& email, bool byLink, const QString& guestId) {
        const Answer answer =
            byLink ? call("POST", "/api/auth/native-verify-magic-link",
                          {{"token", backend.lastLinkToken(email)}, {"guestSessionId", guestId}})
                   : call("POST", "/api/auth/native-verify-code",
                          {{"email", email},
                           {"code", backend.lastCode(email)},
                           {"guestSessionId", guestId}});
        // The sign-in itself goes on either way.
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.token;
    };

    // A guest id is as unguessable as a token.
    const QString live = guestWithChat();
    // The id alone is enough to claim a guest's chat at sign-in, so its length matters as a
    // token's does.
    EXPECT_GE(live.size(), 40);
    // Asked for while the guest session was live: carried, by link as by code.
    ASSERT_EQ(sendLink("ada@example.com").status, 200);
    EXPECT_TRUE(carried(verify("ada@example.com", true, live)));
    const QString another = guestWithChat();
    ASSERT_EQ(sendLink("bea@example.com").status, 200);
    EXPECT_TRUE(carried(verify("bea@example.com", false, another)));

    // A guest session minted after the link was asked for is not the one
    // that asked for it.
    ASSERT_EQ(sendLink("cy@example.com").status, 200);
    // Puts clear time between the asking and the minting; at the same instant the session would
    // not be plainly later than the request.
    backend.advance(5);
    const QString later = guestWithChat();
    // This session is live and has a chat, so its late start is the only reason left to leave it
    // behind.
    EXPECT_FALSE(carried(verify("cy@example.com", true, later)));

    // An expired guest session is carried nowhere.
    const QString expired = guestWithChat();
    // Moves the clock past the guest session's lifetime before the code is asked for. The session
    // is older than the request, so only its expiry can keep it from being carried.
    backend.advance(61 * 60);
    ASSERT_EQ(sendLink("dee@example.com").status, 200);
    EXPECT_FALSE(carried(verify("dee@example.com", false, expired)));

    // Nor is an id this backend never minted.
    ASSERT_EQ(sendLink("eve@example.com").status, 200);
    EXPECT_FALSE(carried(verify("eve@example.com", true, QStringLiteral("guessed-guest-id"))));
}

TEST_F(SeededGuestSessionRoutesTest, TheDemosPlanLandsInFullInTheAccountsLivedInWeek) {
    const Answer session = call("POST", "/api/auth/guest-session", {{"deviceId", "D1"}});
    const std::string guest = session.json["bearerToken"].toString().toStdString();
    const QString guestId = session.json["sessionId"].toString();
    ASSERT_FALSE(guest.empty());
    // The figures are written as protein, fat, carbs and must come back under those names in the
    // plan's targets below.
    const QJsonObject turn{
        {"date", today},
        {"messages",
         QJsonArray{QJsonObject{
             {"id", "U-demo"},
             {"role", "user"},
             {"parts", QJsonArray{QJsonObject{{"type", "text"},
                                              {"text", "160g protein, 70g fat, 230g carbs"}}}}}}}};
    ASSERT_EQ(call("POST", "/api/chat", turn, guest).status, 200);
    ASSERT_EQ(sendLink("ada@example.com").status, 200);
    const Answer signedIn = call("POST", "/api/auth/native-verify-code",
                                 {{"email", "ada@example.com"},
                                  {"code", backend.lastCode("ada@example.com")},
                                  {"guestSessionId", guestId}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    const std::string token = signedIn.token;
    const QString yesterday =
        QDate::fromString(today, Qt::ISODate).addDays(-1).toString(Qt::ISODate);
    // Guards the premise: without entries on an earlier day the account would be an empty one, and
    // the test would no longer cover a guest's plan arriving among existing days.
    ASSERT_FALSE(
        day(token, yesterday)["plan"].toObject()["entries"].toArray().isEmpty()); // lived-in

    // The demo's plan card, as the account's today shows it.
    QJsonObject plan;
    // Walks threads, messages and parts for the plan card, looking only at today's thread so that
    // a card from another day can't be taken for the demo's. If today held several cards, the last
    // would be kept.
    for (const QJsonValue& thread :
         call("GET", "/api/chat/threads", {}, token).json["threads"].toArray()) {
        if (thread["threadLocalDate"] != today)
            continue;
        for (const QJsonValue& message :
             call("GET", "/api/chat/threads/" + thread["id"].toString().toStdString() + "/messages",
                  {}, token)
                 .json["messages"]
                 .toArray()) {
            for (const QJsonValue& part : message["parts"].toArray()) {
                if (part["type"] == "tool-proposeMealPlan")
                    plan = part["output"].toObject();
            }
        }
    }
    // Stops here when no card was found, since every figure below would otherwise read as zero.
    ASSERT_FALSE(plan.isEmpty());
    // Measured against the figures the guest gave: nothing over.
    const QJsonObject targets = plan["targets"].toObject();
    // The targets are the guest's 160, 230 and 70, carried through the handover and not replaced
    // by figures of the account.
    EXPECT_EQ(targets["proteinG"].toDouble(), 160);
    EXPECT_EQ(targets["carbsG"].toDouble(), 230);
    EXPECT_EQ(targets["fatG"].toDouble(), 70);

    // Saving it lands every food the card lists.
    QJsonArray meals;
    // Rebuilds the list from the card with the three fields the save sends for each meal: food,
    // meal type and amount.
    for (const QJsonValue& meal : plan["meals"].toArray())
        meals.append(QJsonObject{{"foodId", meal["foodId"]},
                                 {"mealType", meal["mealType"]},
                                 {"amountG", meal["amountG"]}});
    // With no meals the count check at the end would compare zero with zero and prove nothing.
    ASSERT_FALSE(meals.isEmpty());
    const Answer saved =
        call("POST", "/api/tools/commit-meal-plan", {{"planDate", today}, {"meals", meals}}, token);
    ASSERT_EQ(saved.status, 200) << saved.body;
    // One entry for each meal sent: none may be dropped or merged on a day that belongs to an
    // account with planned days.
    EXPECT_EQ(saved.json["entryCount"].toInteger(), meals.size());
}

} // namespace

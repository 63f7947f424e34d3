/*
 * Checks the profile store and the editing rows that share it. A gender or food change is written
 * into the store before the request goes out and is taken back if the backend refuses, while a
 * birthdate reaches the store only after the backend has accepted it. Names go through the auth
 * object instead of the profile route. Most tests first load a profile, seed a row from it and
 * clear the request record, then compare the row, the store and the bodies sent; tasks kept
 * without awaiting expose the state in between.
 */
#include "auth/AuthWorld.h"
#include "day/DayScreenWorld.h"
#include "platform/Haptics.h"
#include "profile/EditProfileModel.h"
#include "support/Await.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The profile store and the rows of "Edit profile" against the fake backend:
// what each sends (exactly the changed key), what it shows, and what it puts
// back when the backend refuses.

namespace {

const std::string kProfile = "/api/user/profile";

// Adds the profile route and a store to the day world. The store is built last and destroyed
// first, since it works through the inherited api.
struct ProfileWorld : DayScreenWorld {
    ProfileStore store{&api};

    void serveProfile(int status, const std::string& body) {
        backend.on("GET", kProfile, FakeBackend::Response::json(status, body));
    }
    void answerPut(int status, const std::string& body = "{}") {
        backend.on("PUT", kProfile, FakeBackend::Response::json(status, body));
    }
    void loadProfile(const std::string& body) {
        serveProfile(200, body);
        await(store.load());
        backend.forgetRequests();
    }
    // Counts only PUTs on the profile route, so loads by GET do not disturb the checks on how many
    // saves went out.
    std::vector<QJsonObject> putBodies() const {
        std::vector<QJsonObject> bodies;
        for (const auto& request : backend.requests()) {
            if (request.method == "PUT" && request.path == kProfile)
                bodies.push_back(bodyOf(request));
        }
        return bodies;
    }
    // A client whose requests never reach a server: a transport failure.
    std::unique_ptr<APIClient> unreachable() {
        // Port 0 lets the system choose a free port. Closing the server right away leaves an
        // address where nothing listens, so connecting is refused at once instead of running into
        // a timeout.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        const quint16 port = server.serverPort();
        server.close();
        // Shares the keychain and network objects with the world's own client, so it must not
        // outlive the world.
        return std::make_unique<APIClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                                           &keychain, &network);
    }
};

} // namespace

TEST(ProfileStoreTest, ReadsEachFieldLenientlyAndFailsOnlyOnABodyThatIsNoObject) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<UserProfile> profile; // none: the load fails
    };
    const QString failed =
        QStringLiteral("Couldn't load your profile. Check your connection and try again.");
    // A field that cannot be read becomes empty without failing the others. Male with a capital is
    // no known gender, and a single number among the foods drops the whole list rather than just
    // that entry. The birthdate takes any string unchecked, even x. Only a body that is no JSON
    // object, or an error status, fails the load.
    const Case cases[] = {
        {"empty object", 200, "{}", UserProfile{}},
        {"all fields", 200,
         R"({"gender":"female","birthdate":"1990-04-02","preferredFoods":["Oats","Tea"]})",
         UserProfile{DayGender::female, QStringLiteral("1990-04-02"), {"Oats", "Tea"}}},
        {"no gender for neither", 200, R"({"gender":"prefer_not_to_say","birthdate":"x"})",
         UserProfile{std::nullopt, QStringLiteral("x"), {}}},
        {"another case", 200, R"({"gender":"Male","preferredFoods":null})", UserProfile{}},
        {"a string for the list", 200, R"({"gender":"male","preferredFoods":"Oats"})",
         UserProfile{DayGender::male, std::nullopt, {}}},
        {"a number among the foods", 200, R"({"preferredFoods":["Oats",3],"birthdate":5})",
         UserProfile{}},
        {"a list", 200, R"([{"gender":"male"}])", std::nullopt},
        {"not json", 200, "<html>", std::nullopt},
        {"unauthorized", 401, R"({"error":"unauthorized"})", std::nullopt},
        {"server", 500, R"({"error":"boom"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileWorld world;
        world.serveProfile(c.status, c.body);
        LogCapture log;
        await(world.store.load());
        EXPECT_FALSE(world.store.isLoading());
        EXPECT_EQ(world.store.profile(), c.profile);
        // Exactly one of the two is set after a first load: a profile or the error text.
        EXPECT_EQ(world.store.loadError(), c.profile ? std::nullopt : std::optional(failed));
        const QStringList lines = log.texts(QStringLiteral("com.kolvane.app.ProfileStore"));
        EXPECT_EQ(lines.size(), c.profile ? 0 : 1);
        // The log says what failed without repeating what the backend said.
        for (const QString& line : lines) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("profile load failed: ")))
                << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("boom")));
        }
        // A 401 signs nobody out: the session is still there.
        EXPECT_TRUE(world.keychain.load().has_value());
    }
}

TEST(ProfileStoreTest, AHeldProfileSurvivesAFailedReloadAndASuccessClearsTheError) {
    ProfileWorld world;
    world.serveProfile(500, "{}");
    await(world.store.load());
    ASSERT_TRUE(world.store.loadError());

    world.serveProfile(200, R"({"gender":"male"})");
    QSignalSpy loading(&world.store, &ProfileStore::isLoadingChanged);
    // Kept instead of awaited, so that the checks below see the store while the request is still
    // running.
    auto retry = world.store.load();
    // A retry shows loading with the old error still set.
    EXPECT_TRUE(world.store.isLoading());
    EXPECT_TRUE(world.store.loadError());
    await(std::move(retry));
    EXPECT_EQ(world.store.loadError(), std::nullopt);
    ASSERT_TRUE(world.store.profile());

    world.serveProfile(500, "{}");
    await(world.store.load());
    // With a profile on hand a failed reload changes nothing visible: the old values stay, and no
    // error is raised over them.
    EXPECT_EQ(world.store.profile()->gender, DayGender::male);
    EXPECT_EQ(world.store.loadError(), std::nullopt);
    EXPECT_FALSE(world.store.isLoading());

    // An equal profile notifies nobody; foods in another order do.
    QSignalSpy changes(&world.store, &ProfileStore::profileChanged);
    world.store.setProfile(world.store.profile());
    EXPECT_EQ(changes.count(), 0);
    // This call and the next each notify once, and the second differs from the first only in the
    // order of the foods.
    world.store.setProfile(UserProfile{DayGender::male, std::nullopt, {"B", "A"}});
    world.store.setProfile(UserProfile{DayGender::male, std::nullopt, {"A", "B"}});
    EXPECT_EQ(changes.count(), 2);
}

TEST(GenderRowTest, ATapIsMirroredAtOnceAndPutBackWhenTheSaveFails) {
    struct Case {
        const char* name;
        int status; // 0: no server reached
        std::string body;
        std::optional<QString> error; // none: saved
    };
    const QString connection =
        QStringLiteral("Could not save. Check your connection and try again.");
    // A 200 counts as saved whatever the body holds, even nothing. Status 0 stands for no answer
    // at all and must give the same line as a 500, while a 400 has a text of its own.
    const Case cases[] = {
        {"empty object", 200, "{}", std::nullopt},
        {"empty body", 200, "", std::nullopt},
        {"refused", 400, R"({"error":"invalid_gender"})",
         QStringLiteral("Could not update. Please try again.")},
        {"server", 500, R"({"error":"boom"})", connection},
        {"transport", 0, "", connection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileWorld world;
        QJsonObject day = DayJson::day(world.today());
        // The day and the profile both start as male, so that a rollback can be seen in each of
        // them.
        day.insert("gender", "male");
        world.show(day);
        world.loadProfile(
            R"({"gender":"male","birthdate":"1990-04-02","preferredFoods":["Oats"]})");
        std::unique_ptr<APIClient> offline = c.status ? nullptr : world.unreachable();
        world.answerPut(c.status, c.body);
        GenderRowModel row(&world.store, &world.dayState, offline ? offline.get() : &world.api);
        row.seed();
        ASSERT_EQ(row.selection(), GenderChoice::male);
        Haptics::clearRecorded();

        // Not awaited yet: the changes checked next must come from the call itself, not from the
        // answer.
        auto save = row.save(GenderChoice::preferNotToSay);
        // Before any answer: the choice, the day and the profile follow.
        EXPECT_TRUE(row.busy());
        EXPECT_EQ(row.selection(), GenderChoice::preferNotToSay);
        // Preferring not to say is stored as no gender in the day and the profile, although the
        // request has to spell it out as prefer_not_to_say.
        EXPECT_EQ(world.dayState.state()->gender, std::nullopt);
        EXPECT_EQ(world.store.profile()->gender, std::nullopt);
        // A second tap while it runs sends nothing.
        await(row.save(GenderChoice::female));
        await(std::move(save));

        EXPECT_FALSE(row.busy());
        EXPECT_EQ(row.errorText(), c.error);
        // What both places must hold in the end: male again after a failure, none after a success.
        const auto kept = c.error ? std::optional(DayGender::male) : std::nullopt;
        EXPECT_EQ(row.selection(), c.error ? GenderChoice::male : GenderChoice::preferNotToSay);
        EXPECT_EQ(world.dayState.state()->gender, kept);
        EXPECT_EQ(world.store.profile()->gender, kept);
        // The gender is changed within the profile. Replacing the whole profile, or rolling back
        // to a blank one, would lose the birthdate.
        EXPECT_EQ(world.store.profile()->birthdate, QStringLiteral("1990-04-02"));
        EXPECT_EQ(Haptics::recorded(),
                  c.error ? QStringList{} : QStringList{QStringLiteral("impact.light")});
        // The unreachable client's request never gets to the fake, so there is nothing recorded to
        // compare in that case.
        if (c.status) {
            const auto bodies = world.putBodies();
            ASSERT_EQ(bodies.size(), 1u);
            // A single body with the first choice also proves that the tap made during the save
            // was ignored.
            EXPECT_EQ(bodies[0], (QJsonObject{{"gender", "prefer_not_to_say"}}));
        }
    }
}

TEST(GenderRowTest, TheMarkedChoiceSendsNothingAndARollbackOutlivesTheRow) {
    ProfileWorld world;
    world.loadProfile(R"({"gender":"female"})");
    auto row = std::make_unique<GenderRowModel>(&world.store, &world.dayState, &world.api);
    row->seed();
    EXPECT_EQ(row->selection(), GenderChoice::female);
    await(row->save(GenderChoice::female));
    // Choosing what is already marked returns before any request, so it cannot fail or roll back
    // either.
    EXPECT_EQ(world.backend.requestCount(), 0u);

    // The screen goes while the refused save is on the wire: the profile
    // still gets its gender back.
    world.answerPut(400, R"({"error":"invalid_gender"})");
    row->save(GenderChoice::male);
    EXPECT_EQ(world.store.profile()->gender, DayGender::male);
    // Destroys the row with its task dropped and the answer still to come. The rollback may
    // therefore rely on the store, which lives on, but not on the row.
    row.reset();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return world.store.profile()->gender == DayGender::female; }));
}

// Follows one row from unset through a refused save to an accepted one, then opens new rows on
// what the store holds.
TEST(BirthdateRowTest, ACommittedDateSendsOnlyItsKeyAndReachesTheProfileOnlyWhenTaken) {
    ProfileWorld world;
    world.loadProfile(R"({"gender":"male","preferredFoods":["Oats"]})");
    BirthdateRowModel row(&world.store, &world.api, &world.clock);
    row.seed();
    const QDate today = world.clock.now().toLocalTime().date();
    EXPECT_FALSE(row.isSet());
    // With no birthdate the picker opens 25 years before today, inside a range from 120 years back
    // up to today. The dates come from the world's clock, not the system's.
    EXPECT_EQ(row.date(), today.addYears(-25));
    EXPECT_EQ(row.earliest(), today.addYears(-120));
    EXPECT_EQ(row.latest(), today);

    // A refused first save shows "Not set" again; the picker keeps the date.
    world.answerPut(500, R"({"error":"boom"})");
    await(row.pick(QDate(1990, 4, 2)));
    EXPECT_FALSE(row.isSet());
    EXPECT_EQ(row.date(), QDate(1990, 4, 2));
    EXPECT_EQ(row.errorText(),
              QStringLiteral("Could not save. Check your connection and try again."));
    // The refused date stays in the row only. The store must not hold a birthdate that the backend
    // did not take.
    EXPECT_EQ(world.store.profile()->birthdate, std::nullopt);

    world.answerPut(200, "{}");
    await(row.pick(QDate(1990, 4, 2)));
    EXPECT_TRUE(row.isSet());
    EXPECT_EQ(row.errorText(), std::nullopt);
    EXPECT_EQ(world.store.profile()->birthdate, QStringLiteral("1990-04-02"));
    EXPECT_EQ(world.store.profile()->preferredFoods, QStringList{"Oats"});
    const auto bodies = world.putBodies();
    ASSERT_EQ(bodies.size(), 2u);
    // The second body is the accepted save. It has the birthdate alone, although the profile also
    // holds a gender and foods: sending those too could overwrite changes made elsewhere.
    EXPECT_EQ(bodies[1], (QJsonObject{{"birthdate", "1990-04-02"}}));

    // The same day again sends nothing; a stored day seeds a new row set.
    await(row.pick(QDate(1990, 4, 2)));
    EXPECT_EQ(world.putBodies().size(), 2u);
    BirthdateRowModel reopened(&world.store, &world.api, &world.clock);
    reopened.seed();
    EXPECT_TRUE(reopened.isSet());
    EXPECT_EQ(reopened.date(), QDate(1990, 4, 2));

    // A stored text that is no day key leaves the row at "Not set".
    world.store.setProfile(UserProfile{std::nullopt, QStringLiteral("02/04/1990"), {}});
    // Seeding reads the birthdate as year, month and day with dashes. Another order is not guessed
    // at, because 02/04 could mean either of two days.
    BirthdateRowModel unreadable(&world.store, &world.api, &world.clock);
    unreadable.seed();
    EXPECT_FALSE(unreadable.isSet());
}

TEST(NameRowTest, SavesATrimmedNewNameOnceAndRefusesABlankOne) {
    AuthWorld world;
    world.backend.on("POST", "/api/auth/update-user", FakeBackend::Response::json(200, "{}"));
    // The session has to be in the keychain before bootstrap runs, since the signed-in name that
    // seeds the row comes from there.
    world.keychain.save({QStringLiteral("tok"),
                         QStringLiteral("u1"),
                         QStringLiteral("ada@example.com"),
                         QStringLiteral("Ada"),
                         {}});
    await(world.auth.bootstrap());
    world.backend.forgetRequests();
    // Counts name updates only, so other requests of the auth object do not matter.
    const auto updates = [&] {
        int count = 0;
        for (const auto& request : world.backend.requests())
            count += request.path == "/api/auth/update-user";
        return count;
    };
    NameRowModel row(&world.auth);
    row.seed();
    EXPECT_EQ(row.draft(), QStringLiteral("Ada"));

    // Blanks only: refused, the field shows the current name again.
    row.setDraft(QStringLiteral("   "));
    await(row.save());
    EXPECT_EQ(row.errorText(), QStringLiteral("Name can't be empty."));
    // A blank draft is replaced by the current name, whereas a name the backend refuses stays in
    // the field, as checked at the end.
    EXPECT_EQ(row.draft(), QStringLiteral("Ada"));
    // The current name with blanks around it: nothing to send.
    row.setDraft(QStringLiteral("  Ada "));
    await(row.save());
    // Covers both saves above: neither the blank draft nor the unchanged name reached the backend.
    EXPECT_EQ(updates(), 0);

    // Return, then the focus leaving: one request.
    row.setDraft(QStringLiteral(" Ada L. "));
    // Both saves start before either is awaited, so the second finds the first still running and
    // must not send the same name again.
    auto submitted = row.save();
    auto focusLeft = row.save();
    await(std::move(submitted));
    await(std::move(focusLeft));
    // Now the draft equals the stored name, so this third call has nothing to send either.
    await(row.save());
    EXPECT_EQ(updates(), 1);
    // The name is trimmed before it is sent and stored; the blank inside it stays.
    EXPECT_EQ(world.auth.userName(), QStringLiteral("Ada L."));
    EXPECT_EQ(row.errorText(), std::nullopt);

    // A refused name stays in the field with the row's own line.
    world.backend.on("POST", "/api/auth/update-user",
                     FakeBackend::Response::json(500, R"({"error":"boom"})"));
    row.setDraft(QStringLiteral("Bea"));
    await(row.save());
    EXPECT_EQ(row.errorText(), QStringLiteral("Couldn't update your name. Try again."));
    EXPECT_EQ(row.draft(), QStringLiteral("Bea"));
    EXPECT_FALSE(row.busy());
}

TEST(PreferredFoodsTest, AddsTrimmedFoodsOnceSendsTheWholeListAndRollsBackARefusal) {
    ProfileWorld world;
    world.loadProfile(R"({"gender":"female","birthdate":"1990-04-02","preferredFoods":["Oats"]})");
    world.answerPut(200, "{}");
    PreferredFoodsModel foods(&world.store, &world.api);

    foods.setDraft(QStringLiteral("  Greek yogurt\t"));
    // The chip, the store and the request all get the trimmed text, and the field is cleared.
    await(foods.add());
    EXPECT_EQ(foods.foods(), (QStringList{"Oats", "Greek yogurt"}));
    EXPECT_EQ(foods.draft(), QString());
    EXPECT_EQ(world.store.profile()->preferredFoods, foods.foods());
    EXPECT_EQ(world.store.profile()->gender, DayGender::female);

    // The same food in other capitals only clears the field.
    foods.setDraft(QStringLiteral("OATS"));
    await(foods.add());
    EXPECT_EQ(foods.draft(), QString());
    // Still the one request from the first add: foods that differ only in capitals count as the
    // same.
    EXPECT_EQ(world.putBodies().size(), 1u);

    // A refused add takes the chip away again and loses the typed text.
    world.answerPut(400, R"({"error":"invalid_preferred_foods"})");
    foods.setDraft(QStringLiteral("Tofu"));
    await(foods.add());
    EXPECT_EQ(foods.foods(), (QStringList{"Oats", "Greek yogurt"}));
    EXPECT_EQ(foods.draft(), QString());
    EXPECT_EQ(foods.errorText(), QStringLiteral("Could not update. Please try again."));
    // The store was changed before the answer came, so the rollback has to cover it as well as the
    // row's own list.
    EXPECT_EQ(world.store.profile()->preferredFoods, foods.foods());

    // Removing the last ones sends an empty list.
    world.answerPut(200, "{}");
    await(foods.remove(QStringLiteral("Oats")));
    await(foods.remove(QStringLiteral("Greek yogurt")));
    EXPECT_TRUE(foods.foods().isEmpty());
    EXPECT_EQ(foods.errorText(), std::nullopt);
    const auto bodies = world.putBodies();
    // Two adds and two removals. The refused add is in the count too, at index 1, because the fake
    // records a request whatever it answers.
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[0], (QJsonObject{{"preferredFoods", QJsonArray{"Oats", "Greek yogurt"}}}));
    // An empty list must go out as an empty array; leaving out the key would not tell the backend
    // to clear the foods.
    EXPECT_EQ(bodies[3], (QJsonObject{{"preferredFoods", QJsonArray{}}}));
}

TEST(PreferredFoodsTest, StopsAtTwentyRemovesEveryCopyAndFollowsTheStoreOnlyWhenIdleAndEmpty) {
    ProfileWorld world;
    QJsonArray listed;
    // Nineteen different foods and one repeat make twenty entries. The limit counts entries, not
    // different names, so the list is full.
    for (int i = 1; i <= 19; ++i)
        listed.append(QStringLiteral("Food %1").arg(i));
    listed.append(QStringLiteral("Food 1")); // the backend may repeat one
    world.loadProfile(JsonWriter::encode(QJsonObject{{"preferredFoods", listed}}).toStdString());
    world.answerPut(200, "{}");
    PreferredFoodsModel foods(&world.store, &world.api);
    EXPECT_TRUE(foods.isFull());
    foods.setDraft(QStringLiteral("Tofu"));
    await(foods.add());
    EXPECT_EQ(world.putBodies().size(), 0u);
    // Unlike a duplicate or a refused food, one turned away for lack of room stays in the field,
    // so the user can free a place and add it.
    EXPECT_EQ(foods.draft(), QStringLiteral("Tofu"));

    await(foods.remove(QStringLiteral("Food 1")));
    // One removal takes out both copies of Food 1: 20 - 2 = 18.
    EXPECT_EQ(foods.foods().size(), 18);
    EXPECT_FALSE(foods.foods().contains(QStringLiteral("Food 1")));
    EXPECT_FALSE(foods.isFull());

    // A change from outside is not applied while the field holds blanks...
    foods.setDraft(QStringLiteral("  "));
    world.store.setProfile(UserProfile{std::nullopt, std::nullopt, {"Rice"}});
    // The check is on the raw text, not the trimmed one: two blanks count as typing in progress,
    // and the 18 foods stay.
    EXPECT_EQ(foods.foods().size(), 18);
    // ...and is applied with the field empty.
    foods.setDraft(QString());
    world.store.setProfile(UserProfile{std::nullopt, std::nullopt, {"Beans"}});
    // The store's new list replaces the row's own as a whole; nothing of the 18 is merged in.
    EXPECT_EQ(foods.foods(), QStringList{"Beans"});
}

TEST(EditProfileModelTest, TheBlockFollowsTheStoreAndTheEmailRowNeedsAnAddress) {
    AuthWorld world;
    // A session without an address, which is what makes the model's email empty.
    world.keychain.save(
        {QStringLiteral("tok"), QStringLiteral("u1"), std::nullopt, QStringLiteral("Ada"), {}});
    await(world.auth.bootstrap());
    world.backend.on("GET", kProfile, FakeBackend::Response::json(500, "{}"));
    EditProfileModel model(&world.auth, nullptr, &world.api, &world.clock);
    EXPECT_EQ(model.email(), std::nullopt);
    // Before the screen is shown no load has started and none has failed, so there is neither a
    // spinner nor an error.
    EXPECT_EQ(model.block(), EditProfileModel::Block::nothing);
    model.shown();
    // Loading has to show as soon as shown() returns, before any answer; the same holds for
    // retry() below.
    EXPECT_EQ(model.block(), EditProfileModel::Block::loading);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.block() == EditProfileModel::Block::error; }));

    world.backend.on("GET", kProfile, FakeBackend::Response::json(200, "{}"));
    model.retry();
    EXPECT_EQ(model.block(), EditProfileModel::Block::loading);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.block() == EditProfileModel::Block::rows; }));
    // Shown again with a profile held: no second load.
    world.backend.forgetRequests();
    model.shown();
    // A real wait, because the absence of a request cannot be waited for: it gives an unwanted
    // load time to reach the fake.
    QTest::qWait(50);
    EXPECT_EQ(world.backend.requestCount(), 0u);
}

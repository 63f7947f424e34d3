/*
 * Drives the account sheet's model without widgets, against a fake backend. Tests of its state
 * build an AccountWorld, which holds the sign-in, the stored defaults, the day state and the
 * backend, and hand its collaborators to the model. Results are then read from model.fields() and
 * from the world itself, since some of them must outlive the model. Calls that return at once are
 * followed by waitUntil, the awaitable ones by await. A Gate holds back a reply where a test has
 * to look at the state in flight or destroy the model before the answer comes. Replies are
 * registered before the action that asks for them.
 */
#include "app/AccountWorld.h"
#include "app/SupportedLanguage.h"
#include "day/DayKey.h"
#include "platform/URLOpener.h"
#include "support/Gate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Model = AccountSheetModel;

const std::string kDeletePath = "/api/account";
const std::string kLanguagePath = "/api/tools/set-preferred-language";

// Reads the state through the start of its description, so the text of that description is part of
// what these tests rely on.
bool signedIn(const AuthCoordinator& auth) {
    return auth.state().description().startsWith(QStringLiteral("signedIn"));
}

// --- Account deletion -------------------------------------------------------------

TEST(AccountSheetDeletionTest, OutcomeOfEachAnswer) {
    // One backend answer and what must follow from it. Only a success whose body is empty or valid
    // JSON may end the session.
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool signsOut;
        // Without a value this means two things: no error when signsOut is true, and some decoding
        // error, checked by its prefix only, when it is false.
        std::optional<QString> errorText;
    };
    // Status and body both count: 200 with "[1,2]" signs out, while 200 with "deleted" cannot be
    // parsed and keeps the session. The 500 row shows that the body is quoted in the message
    // unescaped, inner quotes included.
    const Case cases[] = {
        {"JSON object", 200, "{}", true, std::nullopt},
        {"any JSON", 200, "[1,2]", true, std::nullopt},
        // The account is gone: an empty success answer is no failure.
        {"empty 200", 200, "", true, std::nullopt},
        {"empty 204", 204, "", true, std::nullopt},
        {"not JSON", 200, "deleted", false, std::nullopt},
        {"unauthorized", 401, "{}", false, QStringLiteral("unauthorized")},
        {"server error", 500, R"({"error":"boom"})", false,
         QStringLiteral(R"(server(status: 500, body: "{"error":"boom"}"))")},
    };
    // A fresh world for each row, because a success ends the session and the request count below
    // starts from the one sign-in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountWorld world;
        world.signInAda();
        world.backend.on("DELETE", kDeletePath, FakeBackend::Response{c.status, {}, c.body});
        Model model(world.collaborators(), std::nullopt, {});
        model.setAdvancedExpanded(true);
        model.requestDelete();
        EXPECT_TRUE(model.fields().confirmDelete);
        model.confirmDeleteAccount();
        // The question closes and the busy flag rises before confirmDeleteAccount returns. If the
        // flag rose later, the wait below could end at once, before the deletion had even started.
        EXPECT_FALSE(model.fields().confirmDelete);
        EXPECT_TRUE(model.fields().deleteBusy);
        ASSERT_TRUE(waitUntil([&] { return !model.fields().deleteBusy; }));

        ASSERT_EQ(world.backend.requestCount(), 2u); // sign-in, then the deletion
        // The latest request is the deletion, as the count above has just shown.
        const FakeBackend::Request request = world.backend.requests().back();
        EXPECT_EQ(request.method, "DELETE");
        EXPECT_EQ(request.target, kDeletePath);
        EXPECT_EQ(request.header("authorization"), "Bearer tok-1");
        EXPECT_TRUE(request.body.empty());

        EXPECT_EQ(signedIn(world.auth), !c.signsOut);
        // The session file goes together with the signed-in state: a refused deletion must leave
        // both, an accepted one must remove both.
        EXPECT_EQ(QFile::exists(world.sessionPath()), !c.signsOut);
        if (c.signsOut) {
            EXPECT_EQ(model.fields().errorText, std::nullopt);
        } else if (c.errorText) {
            EXPECT_EQ(model.fields().errorText, c.errorText);
        } else {
            // Ends the test before the optional is read without a value. Only the prefix is
            // compared, which leaves the rest of the decoding message free to change.
            ASSERT_TRUE(model.fields().errorText.has_value());
            EXPECT_TRUE(model.fields().errorText->startsWith(QStringLiteral("decoding(")))
                << model.fields().errorText->toStdString();
        }
    }
}

// Goes through asking and cancelling, then two failures in a row on the same model, so that a
// leftover error text from the first would show up in the second.
TEST(AccountSheetDeletionTest, CancelSendsNothingAndASecondFailureReplacesTheFirst) {
    AccountWorld world;
    world.signInAda();
    Model model(world.collaborators(), std::nullopt, {});
    model.requestDelete();
    model.cancelDelete();
    EXPECT_FALSE(model.fields().confirmDelete);
    // The one request is the sign-in; neither asking nor cancelling reached the backend.
    EXPECT_EQ(world.backend.requestCount(), 1u);

    world.backend.on("DELETE", kDeletePath, FakeBackend::Response::json(401, "{}"));
    // Calls the deletion itself, without the question in between, and awaits it, so no busy flag
    // has to be polled.
    await(model.deleteAccount());
    EXPECT_EQ(model.fields().errorText, QStringLiteral("unauthorized"));
    // Collapsing the section keeps the error line.
    model.setAdvancedExpanded(false);
    EXPECT_EQ(model.fields().errorText, QStringLiteral("unauthorized"));
    // A second registration for the same method and path takes the place of the first, which is
    // why the next attempt gets 503 and not 401 again.
    world.backend.on("DELETE", kDeletePath, FakeBackend::Response::json(503, "later"));
    await(model.deleteAccount());
    EXPECT_EQ(model.fields().errorText, QStringLiteral(R"(server(status: 503, body: "later"))"));
    EXPECT_TRUE(signedIn(world.auth));
}

// The deletion must not depend on the model that started it: the account is gone on the server, so
// the sign-out has to happen even if the sheet was closed meanwhile.
TEST(AccountSheetDeletionTest, FinishesAfterTheSheetHasClosed) {
    AccountWorld world;
    world.signInAda();
    Gate gate;
    // The reply is held here until the test opens the gate, so it cannot arrive while the model
    // still exists.
    world.backend.on("DELETE", kDeletePath, [&](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, "{}");
    });
    // make_unique forwards its arguments and cannot deduce a type from a bare {}, so the empty
    // dismiss callback is spelled out here.
    auto model =
        std::make_unique<Model>(world.collaborators(), std::nullopt, std::function<void()>{});
    model->confirmDeleteAccount();
    // Sign-in was the first request, so a count of two means the deletion has reached the backend.
    // Destroying the model earlier could test a request that was never sent.
    ASSERT_TRUE(waitUntil([&] { return world.backend.requestCount() >= 2; }));
    model.reset();
    gate.open();
    EXPECT_TRUE(waitUntil([&] { return !signedIn(world.auth); }));
}

// --- Reply language ---------------------------------------------------------------

TEST(AccountSheetLanguageTest, StoresTheCodeOnlyWhenTheBackendAcceptsIt) {
    AccountWorld world;
    world.signInAda();
    Model model(world.collaborators(), std::nullopt, {});
    EXPECT_EQ(model.fields().currentLanguageName, QStringLiteral("Not set"));
    ASSERT_EQ(model.fields().languages.size(), 20);
    EXPECT_EQ(model.fields().languages.first().name, QStringLiteral("English"));
    // With nothing stored, no row has a checkmark, not even English, the first in the list.
    for (const auto& item : model.fields().languages)
        EXPECT_FALSE(item.checked) << item.code.toStdString();

    // A failure shows the error, keeps the stored code and the checkmark.
    world.backend.on("POST", kLanguagePath, FakeBackend::Response::json(500, "oops"));
    model.chooseLanguage(QStringLiteral("ro"));
    EXPECT_TRUE(model.fields().languageBusy);
    ASSERT_TRUE(waitUntil([&] { return !model.fields().languageBusy; }));
    EXPECT_EQ(model.fields().languageErrorText,
              QStringLiteral(R"(server(status: 500, body: "oops"))"));
    // Qt treats a null and an empty string as equal, so this alone would also pass if an empty
    // code had been written. The check of the key below rules that out.
    EXPECT_EQ(model.preferredLanguageCode(), QString());
    EXPECT_FALSE(world.defaults.contains(Model::preferredLanguageKey));

    // Success: the error goes at once, then the code is stored and shown.
    Gate gate;
    // Holding the reply makes the time in flight visible: the old error must already be gone while
    // the language is still busy.
    world.backend.on("POST", kLanguagePath, [&](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, "{}");
    });
    model.chooseLanguage(QStringLiteral("ro"));
    EXPECT_TRUE(model.fields().languageBusy);
    EXPECT_EQ(model.fields().languageErrorText, std::nullopt);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !model.fields().languageBusy; }));
    const FakeBackend::Request request = world.backend.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("authorization"), "Bearer tok-1");
    // The body is compared as a JSON object, so spacing and key order do not matter, but an extra
    // key would fail.
    const QJsonObject expected{{QStringLiteral("language"), QStringLiteral("ro")}};
    EXPECT_EQ(QJsonDocument::fromJson(request.bodyBytes()).object(), expected);
    EXPECT_EQ(world.defaults.stringValue(Model::preferredLanguageKey), QStringLiteral("ro"));
    EXPECT_EQ(model.fields().currentLanguageName, QStringLiteral("Romanian"));
    // Exactly the row with code "ro" is checked; a second checkmark or a missing one fails with
    // its code in the message.
    for (const auto& item : model.fields().languages)
        EXPECT_EQ(item.checked, item.code == u"ro") << item.code.toStdString();
}

// Choosing what is already stored is a no-op. It sends nothing, and so it does not clear the error
// of an earlier attempt either.
TEST(AccountSheetLanguageTest, ChoosingTheStoredLanguageSendsNothingAndKeepsTheError) {
    AccountWorld world;
    world.signInAda();
    // Written straight to the defaults, so "de" counts as stored without a request having been
    // sent.
    world.defaults.setString(Model::preferredLanguageKey, QStringLiteral("de"));
    Model model(world.collaborators(), std::nullopt, {});
    world.backend.on("POST", kLanguagePath, FakeBackend::Response::json(401, "{}"));
    // The failed "fr" leaves an error behind and "de" still stored, which is the starting point
    // for the no-op below.
    await(model.setPreferredLanguage(QStringLiteral("fr")));
    EXPECT_EQ(model.fields().languageErrorText, QStringLiteral("unauthorized"));
    const std::size_t sent = world.backend.requestCount();

    await(model.setPreferredLanguage(QStringLiteral("de")));
    EXPECT_EQ(world.backend.requestCount(), sent);
    EXPECT_FALSE(model.fields().languageBusy);
    EXPECT_EQ(model.fields().languageErrorText, QStringLiteral("unauthorized"));
    EXPECT_EQ(model.fields().currentLanguageName, QStringLiteral("German"));
}

// The stored code is matched exactly: other case, a region suffix or a leading space all fail to
// match "en", and then neither a name nor a checkmark is shown.
TEST(AccountSheetLanguageTest, AStoredCodeOutsideTheTableReadsNotSet) {
    AccountWorld world;
    for (const QString& code :
         {QStringLiteral("EN"), QStringLiteral("en-GB"), QStringLiteral(" en")}) {
        // The value is stored before the model is built, so each round tests what a newly opened
        // sheet reads.
        world.defaults.setString(Model::preferredLanguageKey, code);
        Model model(world.collaborators(), std::nullopt, {});
        EXPECT_EQ(model.fields().currentLanguageName, QStringLiteral("Not set"));
        for (const auto& item : model.fields().languages)
            EXPECT_FALSE(item.checked);
    }
    // A value of another kind counts as none.
    world.defaults.setInteger(Model::preferredLanguageKey, 3);
    Model model(world.collaborators(), std::nullopt, {});
    EXPECT_EQ(model.preferredLanguageCode(), QString());
}

// As with the deletion, the outcome belongs to the account and not to the sheet: a choice the
// backend accepted is stored even when the model is gone.
TEST(AccountSheetLanguageTest, ALateSuccessIsStoredAfterTheSheetHasClosed) {
    AccountWorld world;
    world.signInAda();
    Gate gate;
    world.backend.on("POST", kLanguagePath, [&](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, "{}");
    });
    auto model =
        std::make_unique<Model>(world.collaborators(), std::nullopt, std::function<void()>{});
    model->chooseLanguage(QStringLiteral("ja"));
    // Waits for the post to arrive, the request after the sign-in, so that the model is destroyed
    // with its request truly in flight.
    ASSERT_TRUE(waitUntil([&] { return world.backend.requestCount() >= 2; }));
    model.reset();
    gate.open();
    EXPECT_TRUE(waitUntil([&] { return world.defaults.contains(Model::preferredLanguageKey); }));
    // The first model can no longer be asked, so a new one reads the stored "ja" and turns it into
    // a name.
    EXPECT_EQ(Model(world.collaborators(), std::nullopt, {}).fields().currentLanguageName,
              QStringLiteral("Japanese"));
}

// Pins the order of the language list, the exact lookup by code and the difference between
// equality and id.
TEST(SupportedLanguageTest, CatalogueOrderLookupAndIdentity) {
    const QStringList codes{"en", "ro", "es", "de", "fr", "it", "pt", "pl", "nl", "ru",
                            "uk", "tr", "ar", "hi", "zh", "ja", "ko", "he", "sv", "el"};
    QStringList listed;
    for (const SupportedLanguage& language : SupportedLanguage::all())
        listed.append(language.code);
    EXPECT_EQ(listed, codes);
    // Twenty entries in the lookup for twenty listed languages also means that no code occurs
    // twice; a duplicate would collapse into one key.
    EXPECT_EQ(SupportedLanguage::byCode().size(), 20);
    for (const SupportedLanguage& language : SupportedLanguage::all())
        EXPECT_EQ(SupportedLanguage::find(language.code), language);
    // The lookup neither folds case nor trims nor cuts off a region, so near misses of "en" are
    // unknown just like "xx".
    for (const char* code : {"EN", "en-US", " en", "", "xx"})
        EXPECT_EQ(SupportedLanguage::find(QString::fromUtf8(code)), std::nullopt) << code;
    // Same code, different names: equality compares the name too, while id() follows the code
    // alone.
    const SupportedLanguage a{QStringLiteral("en"), QStringLiteral("English")};
    const SupportedLanguage b{QStringLiteral("en"), QStringLiteral("Anglais")};
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
}

// --- Profile row ------------------------------------------------------------------

TEST(AccountSheetProfileTest, InitialsAndNames) {
    // One pairing of name and email with the initials and the display name it must give; the two
    // results follow different rules for blank names.
    struct Case {
        std::optional<QString> name;
        std::optional<QString> email;
        QString initials;
        QString displayName;
    };
    const std::optional<QString> none;
    // Initials take the first and the last word, so "Anna Maria van Berg" gives "AB". Only the
    // ends are trimmed of tabs and no-break spaces; inside a name a tab does not split, hence "A"
    // for "Anna\tMaria". A blank name falls back to up to two letters before the "@" of the email,
    // and to a dash if there are none. The display name is not trimmed and keeps even a blank
    // name.
    const Case cases[] = {
        {QStringLiteral("Anna Maria van Berg"), none, "AB", "Anna Maria van Berg"},
        {QStringLiteral("  élodie  "), none, "É", "  élodie  "},
        {QStringLiteral("Anna\tMaria"), none, "A", "Anna\tMaria"},
        {none, QStringLiteral("x@example.com"), "X", "x@example.com"},
        {none, QStringLiteral("bob@example.com"), "BO", "bob@example.com"},
        {QStringLiteral("   "), QStringLiteral("zoe@example.com"), "ZO", "   "},
        {none, none, "\u2014", "Account"},
        {none, QStringLiteral("@"), "\u2014", "@"},
        {QStringLiteral("\u00a0ada lovelace\t"), none, "AL", "\u00a0ada lovelace\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.value_or(c.email.value_or("<none>")).toStdString());
        EXPECT_EQ(Model::profileInitials(c.name, c.email), c.initials);
        EXPECT_EQ(Model::displayName(c.name, c.email), c.displayName);
    }
}

// The model is built before the sign-in, so the row can only be right afterwards if the model
// listens for the change and does not just read the user once.
TEST(AccountSheetProfileTest, FollowsTheSignedInUser) {
    AccountWorld world;
    Model model(world.collaborators(), std::nullopt, {});
    EXPECT_EQ(model.fields().profile, (Model::ProfileRow{"Account", std::nullopt, "\u2014"}));
    QSignalSpy changed(&model, &Model::changed);
    world.signInAda();
    // At least one signal, since views refresh on it; how many a sign-in causes is left open.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.fields().profile,
              (Model::ProfileRow{"Ada", QStringLiteral("ada@example.com"), "A"}));
}

// --- Targets and shortcuts --------------------------------------------------------

TEST(AccountSheetTargetsTest, GramValuesTruncateTowardZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<std::optional<double>, qint64> cases[] = {
        {std::nullopt, 0},
        {149.9, 149},
        {0.4, 0},
        {-0.5, 0},
        {-1.5, -1},
        {150, 150},
        {std::nan(""), 0},
        {inf, 0},
        {-inf, 0},
        {1e30, std::numeric_limits<qint64>::max()},
        {-1e30, std::numeric_limits<qint64>::min()},
    };
    // The -999 only labels the row without a value in a failure message.
    for (const auto& [grams, value] : cases)
        EXPECT_EQ(Model::gramValue(grams), value) << (grams ? *grams : -999);
}

// Compares three models on one world, with the estimate hook, with no hooks at all and with empty
// hooks, to separate what the day decides from what the app has to provide.
TEST(AccountSheetTargetsTest, RowsAndShortcutsFollowTheDayState) {
    AccountWorld world;
    world.signInAda();
    // Only the estimate hook is set. The "My day" row still shows, because it asks whether there
    // are hooks and not whether its own callback is filled.
    Model withApp(world.collaborators(), Model::AppHooks{{}, [] {}, {}}, {});
    Model withoutApp(world.collaborators(), std::nullopt, {});
    // Without a way to open the estimate flow its row never shows.
    Model withoutEstimate(world.collaborators(), Model::AppHooks{}, {});

    // Nothing loaded: zero targets; only the rows that need no day.
    auto fields = withApp.fields();
    QStringList texts;
    for (const auto& row : fields.targets)
        texts.append(row.label + u'=' + row.text);
    EXPECT_EQ(texts, (QStringList{"Proteins=0 g", "Fats=0 g", "Carbs=0 g", "Calories=0 kcal"}));
    EXPECT_TRUE(fields.showsMyDay);
    EXPECT_FALSE(fields.showsFoodEstimate);
    EXPECT_FALSE(fields.showsCheckupFields);
    EXPECT_FALSE(withoutApp.fields().showsMyDay);

    QSignalSpy changed(&withApp, &Model::changed);
    // The day leaves out the carbs, which then read 0 g, and has 149.9 g of protein, which shows
    // as 149. The 12000 kcal appear without a thousands separator.
    world.loadDay(QStringLiteral("2024-03-09"), R"({"date":"2024-03-09",
        "targets":{"kcal":12000,"proteinG":149.9,"fatG":65},
        "betaFeaturesEnabled":true,
        "checkupFieldDefs":{"source":"default","fields":[{"key":"sleep","label":"Sleep",
            "inputKind":"number","required":true}]}})");
    EXPECT_GE(changed.count(), 1);
    fields = withApp.fields();
    texts.clear();
    for (const auto& row : fields.targets)
        texts.append(row.label + u'=' + row.text);
    EXPECT_EQ(texts,
              (QStringList{"Proteins=149 g", "Fats=65 g", "Carbs=0 g", "Calories=12000 kcal"}));
    EXPECT_TRUE(fields.showsFoodEstimate);
    EXPECT_TRUE(fields.showsCheckupFields);
    EXPECT_FALSE(withoutEstimate.fields().showsFoodEstimate);
    // Without the app-wide state neither hand-off row shows.
    EXPECT_FALSE(withoutApp.fields().showsFoodEstimate);
    // The checkup row depends on the day's field definitions alone, so it shows without hooks.
    EXPECT_TRUE(withoutApp.fields().showsCheckupFields);

    // The second day switches the beta features off and has an empty field list; both rows must go
    // again and not stay from the day before.
    world.loadDay(QStringLiteral("2024-03-10"),
                  R"({"date":"2024-03-10","betaFeaturesEnabled":false,
                      "checkupFieldDefs":{"source":"default","fields":[]}})");
    EXPECT_FALSE(withApp.fields().showsFoodEstimate);
    EXPECT_FALSE(withApp.fields().showsCheckupFields);
}

// The editor's date comes from the app's viewed day if there is a hook for it, otherwise from the
// loaded day, and with nothing loaded from the clock's current day.
TEST(AccountSheetTargetsTest, TheEditorEditsTheViewedDayAndSavingReloadsIt) {
    AccountWorld world;
    world.signInAda();
    world.loadDay(QStringLiteral("2024-03-09"), R"({"date":"2024-03-09"})");

    Model withApp(world.collaborators(),
                  Model::AppHooks{[] { return QStringLiteral("2024-03-11"); }, {}, {}}, {});
    EXPECT_EQ(withApp.editTargetsDate(), QStringLiteral("2024-03-11"));
    Model withoutApp(world.collaborators(), std::nullopt, {});
    EXPECT_EQ(withoutApp.editTargetsDate(), QStringLiteral("2024-03-09"));

    withApp.openEditTargets();
    EXPECT_TRUE(withApp.fields().editTargetsOpen);
    // Saving loads the day that was edited, 2024-03-11, and not the one loaded before, 2024-03-09.
    // The new date is already set when the call returns.
    withApp.targetsSaved();
    EXPECT_EQ(world.dayState.loadedDate(), QStringLiteral("2024-03-11"));
    withApp.closeEditTargets();
    EXPECT_FALSE(withApp.fields().editTargetsOpen);

    // A second world without a loaded day, to reach the last fallback.
    AccountWorld empty;
    Model nothingLoaded(empty.collaborators(), std::nullopt, {});
    EXPECT_EQ(nothingLoaded.editTargetsDate(), DayKey::fromInstant(empty.clock.now()));
}

// A hand-off first asks for the sheet to be dismissed and opens the other screen only after a
// delay. The pending step must survive the model, since dismissing the sheet is what destroys it.
TEST(AccountSheetShortcutsTest, HandOffsCloseTheSheetThenOpenTheDaySheetLater) {
    AccountWorld world;
    int dismissed = 0;
    QStringList opened;
    QElapsedTimer clock;
    // Stays at -1 until the hook has run, so a hook that never ran could not pass the check of the
    // delay.
    qint64 openedAfter = -1;
    auto model =
        std::make_unique<Model>(world.collaborators(),
                                Model::AppHooks{{},
                                                [&] {
                                                    opened.append(QStringLiteral("estimate"));
                                                    openedAfter = clock.elapsed();
                                                },
                                                [&] { opened.append(QStringLiteral("myDay")); }},
                                [&] { ++dismissed; });
    // Started just before the call, so the time measured in the hook covers the whole delay.
    clock.start();
    model->openFoodEstimate();
    EXPECT_EQ(dismissed, 1);
    // Nothing may open within the call itself, while the sheet is still there.
    EXPECT_TRUE(opened.isEmpty());
    // The sheet goes away; the day sheet opens all the same.
    model.reset();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 3000));
    EXPECT_EQ(opened, QStringList{QStringLiteral("estimate")});
    // The 5 ms of slack let a timer that fires slightly early still pass.
    EXPECT_GE(openedAfter, Model::handOffDelayMs - 5);
}

TEST(AccountSheetLinksTest, OpensOnlyHttpsAddressesFromTheBackend) {
    // Records the addresses instead of opening them, so the test sees exactly what would have been
    // handed to the platform.
    struct RecordingOpener : URLOpener {
        bool open(const QUrl& url) override {
            opened.append(url);
            // Reports success every time, so a false from openWebAddress can only come from the
            // model's own check.
            return true;
        }
        QList<QUrl> opened;
    } opener;
    AccountWorld world;
    Model::Collaborators collaborators = world.collaborators();
    // Replaces the opener in this test's own copy of the collaborators. The recorder is declared
    // before the model and so outlives it.
    collaborators.opener = &opener;
    Model model(collaborators, std::nullopt, {});
    const std::pair<const char*, bool> cases[] = {
        {"https://docs.example.com/spreadsheets/d/abc", true},
        {"http://docs.example.com/spreadsheets/d/abc", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"kolvane://magic-link?token=x", false},
        {"https:///no-host", false},
        {"", false},
    };
    for (const auto& [address, opens] : cases) {
        opener.opened.clear();
        EXPECT_EQ(model.openWebAddress(QUrl(QString::fromUtf8(address))), opens) << address;
        // The return value is not enough: a refused address must also never have reached the
        // opener.
        EXPECT_EQ(opener.opened.size(), opens ? 1 : 0) << address;
    }
}

// Signing out is purely local. The request count stays as it was, so it also works while the
// backend cannot be reached.
TEST(AccountSheetSignOutTest, SignsOutWithoutTheNetwork) {
    AccountWorld world;
    world.signInAda();
    const std::size_t sent = world.backend.requestCount();
    Model model(world.collaborators(), std::nullopt, {});
    await(model.signOut());
    EXPECT_FALSE(signedIn(world.auth));
    EXPECT_EQ(world.auth.userEmail(), std::nullopt);
    EXPECT_EQ(world.backend.requestCount(), sent);
}

} // namespace

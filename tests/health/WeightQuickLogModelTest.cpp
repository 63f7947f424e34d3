/*
 * Follows a quick weight entry from text to request. parseKg() turns the typed text into a weight
 * or refuses it, save() posts that weight, and a success runs the callback and asks for the sheet
 * to be dismissed, while a failure leaves the text and sets an error line. prefill() draws on the
 * shown day's latest weight. A weight from a scale takes a shorter path that ends the sheet
 * without a request.
 */
#include "health/WeightQuickLogModel.h"

#include "day/DayScreenWorld.h"
#include "day/DayTimeZone.h"
#include "support/Await.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The quick weight log against the fake backend.

namespace {

const std::string kRoute = "/api/tools/log-weight";

// The shown day and the time of its latest weight are separate arguments, so the weight can come
// from an earlier day than the one on screen.
QJsonObject dayWithLatest(const QString& date, double kg, const QString& loggedAt) {
    QJsonObject json = DayJson::day(date);
    json.insert("latestWeight", QJsonObject{{"weightKg", kg}, {"loggedAt", loggedAt}});
    return json;
}

} // namespace

TEST(WeightQuickLogModelTest, ReadsAWholeCLocaleNumberWithinTheRangeAndRoundsIt) {
    // A comma locale must not change how the text reads.
    ScopedTimeZone zone("UTC", QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* text;
        std::optional<double> kg;
    };
    // The range is checked before rounding: 29.96 would round to 30.0 and 200.04 to 200.0, yet
    // both are refused, while 30 and 200 themselves are in. Accepted values are rounded to one
    // decimal, as 82.45 becomes 82.5. The whole text has to be a number, so a unit or an inner
    // space refuses it.
    const Case cases[] = {
        {"82,4", 82.4},
        {" \t82.4 ", 82.4},
        {"82.45", 82.5},
        {"8.24e1", 82.4},
        {"+82", 82},
        {"30", 30},
        {"200", 200},
        {"29.96", std::nullopt},
        {"29.99", std::nullopt},
        {"200.01", std::nullopt},
        {"200.04", std::nullopt},
        {"82kg", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {".", std::nullopt},
        {",", std::nullopt},
        {"8 2", std::nullopt},
        {"1,082.4", std::nullopt},
        {"+-82", std::nullopt},
        {"", std::nullopt},
        {"８２", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const auto kg = WeightQuickLogModel::parseKg(text);
        ASSERT_EQ(kg.has_value(), c.kg.has_value());
        if (kg) {
            EXPECT_DOUBLE_EQ(*kg, *c.kg);
        }
        // The hint appears exactly when there is text other than blanks and it does not parse; an
        // empty field is not treated as a mistake.
        EXPECT_EQ(WeightQuickLogModel::showsRangeHint(text), !c.kg && !text.trimmed().isEmpty());
    }
    EXPECT_FALSE(WeightQuickLogModel::showsRangeHint(" \t"));
}

TEST(WeightQuickLogModelTest, TodaySendsOnlyTheWeightAnotherDaySendsItsLocalNoonInUtc) {
    // The sign in Etc zone names is reversed, so this is two hours ahead of UTC and local noon is
    // 10:00Z. It is set before the world is built, so the world's day keys are worked out in it.
    ScopedTimeZone zone("Etc/GMT-2");
    DayScreenWorld world;
    world.answer(kRoute, 200, {{"id", "w1"}});
    int saved = 0;
    for (const QString& date : {world.today(), world.offset(-1)}) {
        WeightQuickLogModel model(&world.api, &world.clock, &world.dayState, date,
                                  [&] { ++saved; });
        QSignalSpy dismissed(&model, &WeightQuickLogModel::dismissRequested);
        model.setText("82,4");
        await(model.save());
        EXPECT_EQ(dismissed.count(), 1);
        EXPECT_FALSE(model.busy());
    }
    EXPECT_EQ(saved, 2);
    const auto sent = world.requestsTo(kRoute);
    ASSERT_EQ(sent.size(), 2u);
    // The whole body is compared, so today's entry must not carry a loggedAt key at all.
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]), (QJsonObject{{"weightKg", 82.4}}));
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[1]),
              (QJsonObject{{"weightKg", 82.4}, {"loggedAt", world.offset(-1) + "T10:00:00Z"}}));
}

TEST(WeightQuickLogModelTest, AFailedSaveKeepsTheSheetOpenWithItsLine) {
    DayScreenWorld world;
    struct Case {
        int status; // 0: nothing listens
        QJsonObject body;
        // nullopt means the save counts as a success, in which case the callback must run.
        std::optional<QString> line;
    };
    const QString connection = "Could not save. Check your connection and try again.";
    // A 200 can still be a failure: a non-empty error text in the body makes it one, an empty
    // error text does not. The invalid_weight code gets its own line, and a server error reads the
    // same as no connection.
    const Case cases[] = {
        {200, {{"error", "nope"}}, QString("Could not save. Please try again.")},
        {200, {{"error", ""}}, std::nullopt},
        {400, {{"error", "invalid_weight"}}, QString("Enter a weight between 30 and 200 kg.")},
        {500, {}, connection},
        {0, {}, connection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::optional<FakeBackend> elsewhere;
        // Declared outside the branch because the model keeps using the client through a pointer
        // until the end of the pass.
        std::optional<APIClient> closedClient;
        APIClient* api = &world.api;
        if (c.status == 0) {
            // A client pointed at a port nobody listens on any more.
            QUrl gone;
            {
                // Lives only for this block. Its address is copied out before it shuts down, which
                // leaves a well-formed URL with no server behind it.
                FakeBackend brief;
                gone = brief.baseUrl();
            }
            closedClient.emplace(gone, &world.keychain, &world.network, &world.mutations);
            api = &*closedClient;
        } else {
            world.answer(kRoute, c.status, c.body);
        }
        bool saved = false;
        WeightQuickLogModel model(api, &world.clock, &world.dayState, world.today(),
                                  [&] { saved = true; });
        model.setText("82.4");
        await(model.save());
        EXPECT_EQ(model.errorText(), c.line);
        EXPECT_EQ(saved, !c.line.has_value());
        EXPECT_FALSE(model.busy());
        // The typed text stays after a failure, so the user can try again without typing it anew.
        EXPECT_EQ(model.text(), "82.4");
    }
}

TEST(WeightQuickLogModelTest, PrefillsTheFieldForItsDayAndOtherwiseOnlyThePrompt) {
    DayScreenWorld world;
    const QString today = world.today();
    {
        WeightQuickLogModel model(&world.api, &world.clock, &world.dayState, today, {});
        QSignalSpy focus(&model, &WeightQuickLogModel::focusRequested);
        // With no latest weight to draw on, the field stays empty and shows the default prompt,
        // but focus is still requested.
        model.prefill();
        EXPECT_EQ(model.text(), "");
        EXPECT_EQ(model.placeholder(), "0.0");
        EXPECT_EQ(focus.count(), 1);
    }
    world.show(dayWithLatest(today, 82.4, today + "T07:00:00Z"));
    {
        WeightQuickLogModel model(&world.api, &world.clock, &world.dayState, today, {});
        model.prefill();
        EXPECT_EQ(model.text(), "82.4");
    }
    // The latest weight is three days old, so it only becomes the prompt and cannot be saved by
    // accident as today's. 100 is shown without a decimal.
    world.show(dayWithLatest(today, 100, world.offset(-3) + "T07:00:00Z"));
    WeightQuickLogModel model(&world.api, &world.clock, &world.dayState, today, {});
    model.prefill();
    EXPECT_EQ(model.text(), "");
    EXPECT_EQ(model.placeholder(), "100");

    // A scale weigh-in was already logged by the scale: shown, and the sheet ends.
    int saved = 0;
    WeightQuickLogModel scale(&world.api, &world.clock, &world.dayState, today, [&] { ++saved; });
    QSignalSpy dismissed(&scale, &WeightQuickLogModel::dismissRequested);
    // The scale's weight is shown to two decimals, 81.234 as 81.23, whereas typed text is rounded
    // to one by parseKg().
    scale.applyScaleWeight(81.234);
    EXPECT_EQ(scale.text(), "81.23");
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(world.requestsTo(kRoute).empty());
}

/*
 * Runs the estimate store against a fake backend and checks both the requests it sends and the
 * state it is left in. A payload is filled by hand or by an analysis of a photo or description, a
 * proposal then overwrites its numbers, and confirming sends a copy and reports the day. The phase
 * moves from input to proposal to confirmed, and a failure leaves it where it was. Confirming
 * needs a proposal first, so tests that confirm begin with propose or repropose. Logging an
 * existing food is a separate path that leaves the phase alone.
 */
#include "food/EstimateWorld.h"
#include "support/Gate.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace {

// GoogleTest builds a new fixture for every test, so each one starts with its own world.
struct EstimateFoodStoreTest : ::testing::Test, EstimateWorld {};

// Sorted, so an expected list has to be written in alphabetical order.
QStringList keysOf(const QJsonObject& body) {
    QStringList keys = body.keys();
    keys.sort();
    return keys;
}

TEST_F(EstimateFoodStoreTest, ProposeSendsTheSixNumbersAndAppliesTheProposal) {
    auto store = filledStore();
    // The 380 g override differs from the proposal's 420 g, and the 14 g protein override from its
    // 12 g, so the checks below can tell a kept value from an overwritten one.
    store->editPayload([](EstimateRequestBody& body) {
        body.overrideFullQuantityG = 380;
        body.overrideProteinPer100g = 14;
        body.correctionNote = QStringLiteral("no rice");
    });
    await(store->propose());

    const QList<QJsonObject> sent = bodiesTo(proposeRoute);
    ASSERT_EQ(sent.size(), 1);
    // Absent optionals are left out, never null; the date is the store's.
    EXPECT_EQ(keysOf(sent[0]),
              QStringList({"carbsPer100g", "correctionNote", "date", "fatPer100g", "fullQuantityG",
                           "kcalPer100g", "name", "overrideFullQuantityG", "overrideProteinPer100g",
                           "proteinPer100g"}));
    EXPECT_EQ(sent[0]["date"].toString(), day);

    EXPECT_EQ(store->phase(), EstimateFoodStore::Phase::proposal);
    const EstimateRequestBody& body = store->payload();
    // The proposal overwrites the numbers and assumptions...
    EXPECT_EQ(body.fullQuantityG, 420);
    EXPECT_EQ(body.proteinPer100g, 12);
    EXPECT_EQ(body.carbsPer100g, 8);
    EXPECT_EQ(body.fatPer100g, 4);
    EXPECT_EQ(body.kcalPer100g, 110);
    EXPECT_EQ(body.assumptions, QStringList{"A restaurant portion."});
    // ...clears the per-100 g overrides and the note, and keeps the name and
    // the plate-weight override.
    EXPECT_EQ(body.overrideProteinPer100g, std::nullopt);
    EXPECT_EQ(body.correctionNote, std::nullopt);
    EXPECT_EQ(body.overrideFullQuantityG, 380);
    EXPECT_EQ(body.name, "Chicken curry");
    EXPECT_FALSE(store->isSubmitting());
}

// Repropose fetches and stores a proposal like propose but leaves the phase alone. Later tests use
// it to meet confirm's precondition.
TEST_F(EstimateFoodStoreTest, ReproposeKeepsThePhase) {
    auto store = filledStore();
    await(store->repropose());
    EXPECT_EQ(store->phase(), EstimateFoodStore::Phase::input);
    EXPECT_TRUE(store->proposal().has_value());
}

TEST_F(EstimateFoodStoreTest, AFailedAnalysisLeavesThePayloadAndSendsNoProposal) {
    // The refusal arrives with status 200, so the failure has to be read from the body, not from
    // the status.
    backend.on("POST", analyzeRoute,
               FakeBackend::Response::json(200, R"({"error":"analysis_failed"})"));
    LogCapture logs;
    auto store = filledStore();
    store->setMode(EstimateInputMode::description);
    store->setDescriptionText(QStringLiteral("  something odd \n"));
    // Copied after the form is filled, so the comparison below covers just what the run itself
    // changed.
    const EstimateRequestBody before = store->payload();

    await(store->analyzeAndPropose());

    EXPECT_EQ(store->payload(), before);
    EXPECT_EQ(store->errorState(), EstimateError::analysisFailed());
    EXPECT_EQ(store->phase(), EstimateFoodStore::Phase::input);
    EXPECT_TRUE(bodiesTo(proposeRoute).isEmpty());
    EXPECT_EQ(logs.texts(QStringLiteral("com.kolvane.app.Estimate")),
              QStringList{"analyze failed: analysisFailed"});
    // The description went trimmed, with the name.
    const QJsonObject analysed = bodiesTo(analyzeRoute).value(0);
    EXPECT_EQ(analysed["description"].toString(), "something odd");
    EXPECT_EQ(analysed["name"].toString(), "Chicken curry");
    EXPECT_FALSE(analysed.contains("imageKey"));
}

TEST_F(EstimateFoodStoreTest, APhotoGoesUpAsJpegAndItsAnalysisFillsThePayload) {
    auto store = makeStore();
    store->setMode(EstimateInputMode::photo);
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    store->setPickedImage(photo);
    // Text left over from the description form. The active mode decides what is sent, so it must
    // not appear in the analysis or the proposal.
    store->setDescriptionText(QStringLiteral("held from before"));

    await(store->analyzeAndPropose());

    // Uploads are multipart, not JSON bodies, so they are picked out of the raw requests by path.
    const auto uploads = [this] {
        std::vector<FakeBackend::Request> found;
        for (const auto& request : backend.requests())
            if (request.path == "/api/uploads/image")
                found.push_back(request);
        return found;
    }();
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].contentType, "image/jpeg");
    EXPECT_EQ(uploads[0].parts[0].filename, "photo.jpg");
    // Re-encoded pixels: a JPEG stream, whatever the picked file was.
    EXPECT_EQ(uploads[0].parts[0].content.substr(0, 2), std::string("\xFF\xD8"));
    // value(0) gives an empty object if nothing was sent, so a missing request fails the checks
    // below instead of stopping the test on a bad index.
    const QJsonObject analysed = bodiesTo(analyzeRoute).value(0);
    // The key ties the two requests together: the upload's answer supplies it and the analysis
    // refers to the photo by it.
    EXPECT_EQ(analysed["imageKey"].toString(), "img-1");
    EXPECT_FALSE(analysed.contains("description"));
    EXPECT_FALSE(analysed.contains("name")); // a blank name is left out
    const QJsonObject proposed = bodiesTo(proposeRoute).value(0);
    // The store started with a blank name, so this one came from the analysis and was carried on
    // into the proposal.
    EXPECT_EQ(proposed["name"].toString(), "Lentil soup");
    EXPECT_EQ(proposed["pictureTaken"].toBool(), true);
    EXPECT_FALSE(proposed.contains("description"));
    EXPECT_EQ(store->phase(), EstimateFoodStore::Phase::proposal);
}

TEST_F(EstimateFoodStoreTest, APhotoThatCannotBeEncodedEndsTheRunBeforeAnyRequest) {
    // The encoder is passed in, so a test can make it fail; an empty optional means the photo
    // could not be encoded.
    auto store = makeStore([](const QImage&) { return std::optional<QByteArray>(); });
    store->setMode(EstimateInputMode::photo);
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::red);
    store->setPickedImage(photo);

    await(store->analyzeAndPropose());

    EXPECT_EQ(store->errorState(),
              EstimateError::generic(QStringLiteral("Couldn't read that photo. Try another.")));
    // Encoding comes before the upload, so a failure there costs no request.
    EXPECT_EQ(backend.requestCount(), 0u);
    // The picked photo stays in the store after the failure.
    EXPECT_FALSE(store->pickedImage().isNull());
}

// Kept as the flow behaves: fields of another mode's analysis stay in the
// body until an analysis replaces them.
TEST_F(EstimateFoodStoreTest, FieldsOfAnEarlierAnalysisStayUntilTheNextAnalysis) {
    auto store = makeStore();
    store->setMode(EstimateInputMode::photo);
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    store->setPickedImage(photo);
    await(store->analyzeAndPropose());
    // Back to the form by hand, as the run left the store in the proposal phase. The payload keeps
    // what the photo's analysis put there.
    store->setPhase(EstimateFoodStore::Phase::input);

    store->setMode(EstimateInputMode::ingredients);
    // Propose without an analysis: nothing replaces the earlier fields, so pictureTaken goes out
    // again although the mode is now ingredients.
    await(store->propose());
    // Index 1, because the photo run above already sent a proposal at index 0. The description run
    // below sends index 2.
    const QJsonObject ingredients = bodiesTo(proposeRoute).value(1);
    EXPECT_EQ(ingredients["pictureTaken"].toBool(), true);
    EXPECT_EQ(ingredients["assumptions"].toArray().first().toString(), "A restaurant portion.");

    store->setMode(EstimateInputMode::description);
    store->setDescriptionText(QStringLiteral("lentil soup"));
    await(store->analyzeAndPropose());
    const QJsonObject described = bodiesTo(proposeRoute).value(2);
    EXPECT_EQ(described["description"].toString(), "lentil soup");
    // This run did include an analysis, and that is what removed the photo's field.
    EXPECT_FALSE(described.contains("pictureTaken"));
    // The photo held while another form is active is neither sent nor
    // referenced.
    EXPECT_FALSE(bodiesTo(analyzeRoute).value(1).contains("imageKey"));
}

TEST_F(EstimateFoodStoreTest, ConfirmSendsACopyAndReportsTheDayFirst) {
    auto store = filledStore();
    QStringList reported;
    store->setOnConfirmed([&](const QString& date) {
        // Reported once the result is in place.
        EXPECT_TRUE(store->confirmResult().has_value());
        reported.append(date);
    });
    await(store->propose());
    store->setMealType(EstimateMealType::dinner);
    // Taken after the meal is chosen. The request carries estimateAccepted and the meal type, yet
    // the payload must still equal this copy, so confirm adds its fields to a copy of its own.
    const EstimateRequestBody before = store->payload();

    await(store->confirm());

    const QJsonObject sent = bodiesTo(confirmRoute).value(0);
    EXPECT_EQ(sent["estimateAccepted"].toBool(), true);
    EXPECT_EQ(sent["mealType"].toString(), "dinner");
    EXPECT_EQ(sent["date"].toString(), day);
    EXPECT_EQ(store->payload(), before);
    EXPECT_EQ(store->phase(), EstimateFoodStore::Phase::confirmed);
    EXPECT_EQ(reported, QStringList{"2026-03-01"});
}

// With no proposal there is nothing to accept, so confirm returns without a request.
TEST_F(EstimateFoodStoreTest, ConfirmWithoutAProposalSendsNothing) {
    auto store = filledStore();
    await(store->confirm());
    EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(EstimateFoodStoreTest, ADuplicateLogReportsTheDayBeforeItsResult) {
    struct Case {
        std::string answer;
        QString reported;
    };
    // The day reported is the one in the answer when it has one, otherwise the store's own.
    const Case cases[] = {
        {R"({"createdCount":1,"entries":[],"date":"2026-02-27"})", "2026-02-27"},
        {R"({"createdCount":1,"entries":[]})", day}, // no date: the store's day
    };
    for (const Case& c : cases) {
        backend.on("POST", addRoute, FakeBackend::Response::json(200, c.answer));
        auto store = filledStore();
        store->setMealType(EstimateMealType::snack);
        QStringList events;
        store->setOnConfirmed([&](const QString& date) {
            // Records "late" if the result is already set when the day is reported. Here the
            // callback comes before the result, the opposite of confirm, where the result is in
            // place first.
            events.append(store->logExistingResult() ? "late" : date);
        });
        QObject::connect(store.get(), &EstimateFoodStore::logExistingResultChanged,
                         [&] { events.append("result"); });

        await(store->logExisting(QStringLiteral("food-7"), 150.5));

        // One list for both the callback and the signal, so it proves their order and that each
        // came once.
        EXPECT_EQ(events, QStringList({c.reported, "result"}));
        EXPECT_EQ(store->phase(), EstimateFoodStore::Phase::input);
    }
    // Both rounds went to the same backend, and this is the first one's body. Its date is the
    // store's day, although the answer named 2026-02-27.
    const QJsonObject sent = bodiesTo(addRoute).value(0);
    const QJsonObject entry = sent["entries"].toArray().first().toObject();
    EXPECT_EQ(entry["foodId"].toString(), "food-7");
    EXPECT_EQ(entry["mealType"].toString(), "snack");
    EXPECT_EQ(entry["amountG"].toDouble(), 150.5);
    EXPECT_EQ(sent["date"].toString(), day);
}

TEST_F(EstimateFoodStoreTest, ASecondRunOfTheSameKindIsDroppedOthersRunAlongside) {
    backend.on("POST", addRoute,
               FakeBackend::Response::json(200, R"({"createdCount":1,"entries":[]})"));
    auto store = filledStore();
    // Gives confirm the proposal it needs. Its request is then forgotten, so the counts at the end
    // cover just the runs started below.
    await(store->propose());
    backend.forgetRequests();

    // Repropose and propose count as the same kind, so the second is dropped while the first is
    // under way. Confirm and logExisting each have a flag of their own and run beside it.
    OwnedTask first = store->repropose();
    OwnedTask second = store->propose();
    OwnedTask confirm = store->confirm();
    OwnedTask confirmAgain = store->confirm();
    OwnedTask log = store->logExisting(QStringLiteral("f"), 100);
    OwnedTask logAgain = store->logExisting(QStringLiteral("f"), 100);
    EXPECT_TRUE(store->isSubmitting());
    EXPECT_TRUE(store->isConfirming());
    EXPECT_TRUE(store->isLoggingExisting());
    // Waits for the three flags instead of the tasks, since the flags are what a new run is
    // checked against.
    ASSERT_TRUE(waitUntil([&] {
        return !store->isSubmitting() && !store->isConfirming() && !store->isLoggingExisting();
    }));
    EXPECT_EQ(bodiesTo(proposeRoute).size(), 1);
    EXPECT_EQ(bodiesTo(confirmRoute).size(), 1);
    EXPECT_EQ(bodiesTo(addRoute).size(), 1);
}

TEST_F(EstimateFoodStoreTest, ARefusalOrAFailureShowsItsErrorAndKeepsThePhase) {
    struct Case {
        FakeBackend::Response answer;
        EstimateError expected;
    };
    // The first row is a refusal inside a successful answer, the other two are HTTP failures. All
    // three must end in an error state, with the phase unchanged and the store free to submit
    // again.
    const Case cases[] = {
        {FakeBackend::Response::json(200, R"({"error":"no_targets_set"})"),
         EstimateError::noTargets()},
        {FakeBackend::Response::json(400, R"({"error":"bad"})"), EstimateError::invalidInput()},
        {FakeBackend::Response::json(401, R"({"error":"unauthorized"})"),
         EstimateError::signInRequired()},
    };
    for (const Case& c : cases) {
        backend.on("POST", proposeRoute, c.answer);
        auto store = filledStore();
        await(store->propose());
        EXPECT_EQ(store->errorState(), c.expected)
            << store->errorState()->description().toStdString();
        EXPECT_EQ(store->phase(), EstimateFoodStore::Phase::input);
        EXPECT_FALSE(store->isSubmitting());
    }
}

TEST_F(EstimateFoodStoreTest, TheDefaultMealFollowsTheHour) {
    // Each pair sits on either side of a boundary: breakfast from 4:00, lunch from 11:00, dinner
    // from 16:00. Snack runs from 22:00 past midnight to 3:59.
    const std::pair<QTime, EstimateMealType> cases[] = {
        {QTime(3, 59), EstimateMealType::snack},      {QTime(4, 0), EstimateMealType::breakfast},
        {QTime(10, 59), EstimateMealType::breakfast}, {QTime(11, 0), EstimateMealType::lunch},
        {QTime(15, 59), EstimateMealType::lunch},     {QTime(16, 0), EstimateMealType::dinner},
        {QTime(21, 59), EstimateMealType::dinner},    {QTime(22, 0), EstimateMealType::snack},
    };
    for (const auto& [time, meal] : cases) {
        // Set before the store is made, because the default meal is already there when the store
        // is first asked.
        clock.set(QDateTime(QDate(2026, 3, 2), time));
        EXPECT_EQ(makeStore()->mealType(), meal) << time.toString().toStdString();
    }
}

TEST_F(EstimateFoodStoreTest, WhatMaySubmit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QString name;
        double quantity, protein, kcal;
        bool valid;
    };
    // Each invalid row breaks one rule. The name needs two characters after trimming, the quantity
    // lies in 1..5000, the energy goes up to 900, protein may not be negative, and NaN fails. The
    // last row is two characters in four UTF-16 units, long enough by either count.
    const Case cases[] = {
        {" ab ", 1, 0, 0, true},
        {"Soup", 5000, 100, 900, true},
        {"a", 100, 10, 100, false},
        {"Soup", 5000.5, 10, 100, false},
        {"Soup", 0.5, 10, 100, false},
        {"Soup", 100, 10, 900.5, false},
        {"Soup", 100, -1, 100, false},
        {"Soup", nan, 10, 100, false},
        {"\U0001F372\U0001F35C", 100, 10, 100, true},
    };
    for (const Case& c : cases) {
        auto store = makeStore();
        store->editPayload([&](EstimateRequestBody& body) {
            body.name = c.name;
            body.fullQuantityG = c.quantity;
            body.proteinPer100g = c.protein;
            body.kcalPer100g = c.kcal;
        });
        EXPECT_EQ(store->canSubmit(), c.valid) << c.name.toStdString() << " " << c.quantity;
    }

    auto store = makeStore();
    store->setMode(EstimateInputMode::description);
    // Trimmed, this is "ab", one short of the three characters a description needs.
    store->setDescriptionText(QStringLiteral(" \n ab \t\n"));
    EXPECT_FALSE(store->canSubmit());
    store->setDescriptionText(QStringLiteral("abc"));
    EXPECT_TRUE(store->canSubmit());
    store->setMode(EstimateInputMode::photo);
    // The description is still held, but photo mode asks for a picked image and there is none.
    EXPECT_FALSE(store->canSubmit());
}

TEST_F(EstimateFoodStoreTest, ARunOutlivesItsScreenAndStillReportsTheDay) {
    // Holds the confirm answer back, so the store can be released while its request is still
    // pending.
    Gate gate;
    // Atomic, because the handler sets it on the backend's thread while the test's thread polls
    // it.
    std::atomic<bool> arrived = false;
    backend.on("POST", confirmRoute, [&](const FakeBackend::Request&) {
        arrived = true;
        gate.wait();
        return FakeBackend::Response::json(200, confirmJson);
    });
    // A plain pointer, because the store is given up through release() and deletes itself later.
    // The QPointer turns null when that happens.
    EstimateFoodStore* store = new EstimateFoodStore({&api, &clock, {}}, QString::fromLatin1(day));
    QPointer<EstimateFoodStore> alive(store);
    QStringList reported;
    store->setOnConfirmed([&](const QString& date) { reported.append(date); });
    store->editPayload([](EstimateRequestBody& body) { body.name = QStringLiteral("Curry"); });
    // Confirm would send nothing without a proposal.
    await(store->repropose());

    OwnedTask confirm = store->confirm();
    ASSERT_TRUE(waitUntil([&] { return arrived.load(); }));
    store->release(); // the sheet closed
    QCoreApplication::processEvents();
    // Still alive after release, because the confirm run has not finished.
    ASSERT_TRUE(alive);
    gate.open();
    // Once the answer is in, the run ends and the store goes. The day was reported before that,
    // although the screen had already closed.
    ASSERT_TRUE(waitUntil([&] { return !alive; }));
    EXPECT_EQ(reported, QStringList{"2026-03-01"});
}

TEST_F(EstimateFoodStoreTest, ADepthMeasurementSetsTheWeights) {
    auto store = filledStore();
    // Grams first, then volume. The grams become both the measured weight and the full quantity,
    // the volume is kept beside them, and nothing is sent until the user submits.
    store->applyDepthMeasurement(262.5, 250);
    EXPECT_EQ(store->payload().measuredGrams, 262.5);
    EXPECT_EQ(store->payload().volumeMl, 250);
    EXPECT_EQ(store->payload().fullQuantityG, 262.5);
    EXPECT_EQ(backend.requestCount(), 0u);
}

} // namespace

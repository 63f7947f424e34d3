/*
 * Sets up a signed-in client whose requests a fake backend answers, with fixed replies for the
 * propose, analyze, confirm and image upload routes. Tests take a store from makeStore() or
 * filledStore(), let it call the routes, and read what was sent through bodiesTo(). A test may
 * register another answer for a route, which then replaces the one from the constructor. The
 * stores get pointers to this object's client and clock, so they must not outlive it.
 */
#pragma once

#include "food/EstimateFoodStore.h"
#include "platform/Clock.h"
#include "support/Await.h"
#include "support/BackendFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <memory>
#include <string>

// The estimate flow's world: the real client on the fake backend, a clock at
// nine in the morning, and canned answers of the three estimate routes.
struct EstimateWorld : BackendFixture {
    static constexpr const char* day = "2026-03-02";
    static constexpr const char* proposeRoute = "/api/tools/propose-food-estimate";
    static constexpr const char* analyzeRoute = "/api/tools/analyze-food-estimate";
    static constexpr const char* confirmRoute = "/api/tools/confirm-food-estimate";
    // The constructor registers no answer for this route; a test that uses it brings its own.
    static constexpr const char* addRoute = "/api/tools/add-meal-entries";

    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};

    // A proposal of 420 g, 12/8/4 per 100 g at 110 kcal.
    static std::string proposalJson(double quantity = 420, double protein = 12,
                                    const std::string& extra = {}) {
        // fullPortion is fixed text worked out for the default 420 g: 4.2 x 110 gives 462 kcal and
        // 4.2 x 12 gives 50.4 g protein. Other arguments change the quantity and per100g but not
        // these totals. A non-empty extra goes in before the closing brace and so has to begin
        // with a comma.
        return R"({"ok":true,"name":"Chicken curry","fullQuantityG":)" + num(quantity) +
               R"(,"per100g":{"kcal":110,"proteinG":)" + num(protein) +
               R"(,"carbsG":8,"fatG":4},"fullPortion":{"kcal":462,"proteinG":50.4,"carbsG":33.6,"fatG":16.8},"confidence":"medium","assumptions":["A restaurant portion."])" +
               extra + "}";
    }
    static constexpr const char* analysisJson =
        R"({"ok":true,"name":"Lentil soup","fullQuantityG":350,"proteinPer100g":6.3,"carbsPer100g":11.2,"fatPer100g":2.1,"kcalPer100g":88,"assumptions":["A medium bowl."],"confidence":"medium"})";
    static constexpr const char* confirmJson =
        R"({"foodId":"f-9","foodName":"Chicken curry","created":true,"entryId":"e-1","date":"2026-03-01"})";

    EstimateWorld() {
        signIn();
        backend.on("POST", proposeRoute, FakeBackend::Response::json(200, proposalJson()));
        backend.on("POST", analyzeRoute, FakeBackend::Response::json(200, analysisJson));
        backend.on("POST", confirmRoute, FakeBackend::Response::json(200, confirmJson));
        backend.on("POST", "/api/uploads/image",
                   FakeBackend::Response::json(200, R"({"key":"img-1"})"));
    }

    static std::string num(double value) {
        // 17 significant digits bring the same double back after parsing, so rounding tests get
        // exactly the value they name.
        return QByteArray::number(value, 'g', 17).toStdString();
    }

    std::unique_ptr<EstimateFoodStore> makeStore(EstimateFoodStore::Encoder encoder = {}) {
        return std::make_unique<EstimateFoodStore>(
            EstimateFoodStore::Services{&api, &clock, std::move(encoder)},
            QString::fromLatin1(day));
    }

    // A store whose payload holds a valid ingredients form.
    std::unique_ptr<EstimateFoodStore> filledStore() {
        auto store = makeStore();
        store->editPayload([](EstimateRequestBody& body) {
            // These differ from the canned proposal (420, 12, 8, 4, 110), so a test can tell form
            // values from proposed ones.
            body.name = QStringLiteral("Chicken curry");
            body.fullQuantityG = 400;
            body.proteinPer100g = 10;
            body.carbsPer100g = 9;
            body.fatPer100g = 5;
            body.kcalPer100g = 120;
        });
        return store;
    }

    // The JSON bodies sent to one route, in order.
    QList<QJsonObject> bodiesTo(const std::string& path) const {
        QList<QJsonObject> bodies;
        for (const auto& request : backend.requests()) {
            if (request.path == path)
                bodies.append(QJsonDocument::fromJson(request.bodyBytes()).object());
        }
        return bodies;
    }
};

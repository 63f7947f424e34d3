#pragma once

#include "cache/LocalCache.h"
#include "cache/LocalFoodCache.h"
#include "day/DelayScheduler.h"
#include "food/ManualAddSheetModel.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/BackendFixture.h"

#include <QList>
#include <QTimeZone>

#include <memory>

// The food screens' world: the real client on the fake backend, the real
// settings file and cache store in the sandbox, remembered foods, and a
// scheduler that runs when the test moves the clock.
struct FoodWorld : BackendFixture {
    UserDefaults defaults{sandbox.path(QStringLiteral("data/UserDefaults.cbor"))};
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    LocalCache cache{sandbox.path(QStringLiteral("data/LocalCache.store")), &defaults, clock};
    LocalFoodCache foods{&cache, &api};
    ManualScheduler scheduler{clock};
    QList<QList<AddMealEntryInput>> handedOver;

    FoodWorld() {
        signIn();
        // The seed asks nothing in these tests unless a test wants it to.
        backend.on("GET", "/api/foods/recent", FakeBackend::Response::json(200, R"({"foods":[]})"));
    }

    // A successful add-meal-entries answer with no entries of its own.
    static constexpr const char* addedJson = R"({"ids":["e1"],"createdCount":1,"entries":[]})";

    // Remembers foods, newest first in the order given.
    void remember(const QList<std::pair<QString, QString>>& idAndName) {
        QList<RecentFood> recent;
        int day = 28;
        for (const auto& [id, name] : idAndName)
            recent.append({id, name, 100, 10, 10, 5,
                           QStringLiteral("2026-02-%1").arg(day--, 2, 10, QLatin1Char('0')),
                           std::nullopt});
        foods.mergeRecentFoods(recent);
    }

    std::unique_ptr<ManualAddSheetModel>
    makeSheet(const QString& mealType = QStringLiteral("lunch")) {
        return std::make_unique<ManualAddSheetModel>(
            ManualAddSheetModel::Services{&api, &foods, &scheduler}, QStringLiteral("2026-03-02"),
            mealType,
            [this](const QList<AddMealEntryInput>& entries) { handedOver.append(entries); });
    }

    std::vector<FakeBackend::Request> requestsTo(const std::string& path) const {
        std::vector<FakeBackend::Request> found;
        for (const auto& request : backend.requests()) {
            if (request.path == path)
                found.push_back(request);
        }
        return found;
    }
};

#pragma once

#include "app/AccountSheetModel.h"
#include "auth/AuthWorld.h"
#include "cache/LocalDayStateCache.h"
#include "cache/LocalFoodCache.h"
#include "day/DayStateStore.h"
#include "net/RestMutationSignal.h"
#include "support/Await.h"

#include <memory>
#include <string>

// The account sheet's world: the sign-in world of the auth tests (the real
// client on the fake backend, the session file, the settings file and the
// local cache in a sandbox) plus a day-state store over the real cache, and a
// signed-in user.
struct AccountWorld : AuthWorld {
    LocalFoodCache foods{&cache, &api};
    LocalDayStateCache dayCache{&cache, &foods};
    RestMutationSignal mutations;
    DayStateStore dayState{&api, &dayCache, &mutations};

    // Signs "Ada" (ada@example.com) in through the password road.
    void signInAda() {
        backend.on("POST", kPasswordPath, signInAnswer("tok-1", userBody()));
        await(auth.signInWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
    }

    // Serves `body` as every day's state, and loads `day` into the store.
    void loadDay(const QString& day, const std::string& body) {
        backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, body));
        dayState.load(day);
        waitUntil([&] { return dayState.state().has_value() && !dayState.isRefreshing(); });
    }

    AccountSheetModel::Collaborators collaborators() {
        return {.auth = &auth,
                .api = &api,
                .dayState = &dayState,
                .defaults = &defaults,
                .clock = &clock};
    }
};

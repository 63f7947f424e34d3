#pragma once

#include "app/AppServices.h"
#include "app/ChatShellModel.h"
#include "app/ShellStores.h"
#include "app/state/AppStore.h"
#include "chat/ChatStreamingStore.h"
#include "day/CoachMarkStore.h"
#include "day/DayStateStore.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "sheets/MentorSheetStore.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"

#include <memory>
#include <string>
#include <vector>

// A signed-in user's shell as the app builds it: the real services in a
// sandbox against the fake backend, and one set of shell stores wired as the
// root wires them.
struct ShellWorld {
    AppDataSandbox sandbox;
    FakeBackend backend;
    AppServices services{backend.baseUrl()};
    ShellStores stores = services.makeShellStores();
    ChatStreamingStore* chat = stores.chat.get();
    DayStateStore* dayState = stores.dayState.get();
    AppStore& app = services.appStore();
    ChatShellModel model{services.auth(), app, *chat, *dayState};

    ShellWorld() {
        services.keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                                std::nullopt, std::nullopt, std::nullopt});
        backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
        app.setCurrentDate(QStringLiteral("2024-03-09"));
    }

    // Lets the requests under way finish, so that no coroutine is left
    // waiting on a reply when the stores go.
    ~ShellWorld() {
        waitUntil([&] { return !dayState->isRefreshing() && !chat->isHydrating(); }, 10000);
        QTest::qWait(100);
    }

    // The dates of the day-state requests so far.
    std::vector<std::string> dayRequests() const {
        std::vector<std::string> dates;
        for (const FakeBackend::Request& request : backend.requests()) {
            if (request.path == "/api/chat/day-state") {
                const auto it = request.query.find("date");
                dates.push_back(it == request.query.end() ? std::string() : it->second);
            }
        }
        return dates;
    }
};

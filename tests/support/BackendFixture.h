#pragma once

#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "net/RestMutationSignal.h"
#include "net/SessionPayload.h"
#include "support/AppDataSandbox.h"
#include "support/FakeBackend.h"

#include <QNetworkAccessManager>
#include <QString>

// What every test of code that talks to the backend starts from: a private
// app-data folder, the fake backend on loopback, the session file in the
// sandbox and the real client on the fake backend's origin, bumping its own
// mutation signal. Use it as a member or a base.
struct BackendFixture {
    AppDataSandbox sandbox;
    FakeBackend backend;
    QNetworkAccessManager network;
    KeychainStore keychain{sandbox.path(QStringLiteral("data/com.kolvane.app"))};
    RestMutationSignal mutations;
    APIClient api{backend.baseUrl(), &keychain, &network, &mutations};

    // Stores a signed-in session, so that routes carry its bearer token.
    void signIn(const QString& token = QStringLiteral("tok"),
                const QString& userId = QStringLiteral("u1")) {
        keychain.save(SessionPayload{token, userId, std::nullopt, std::nullopt, std::nullopt});
    }
};

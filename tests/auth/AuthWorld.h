#pragma once

#include "auth/AuthCoordinator.h"
#include "auth/AuthScreens.h"
#include "auth/GuestSessionStore.h"
#include "cache/ImageCache.h"
#include "cache/LocalCache.h"
#include "net/APIClient.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"
#include "support/RecordingAnalytics.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>

#include <memory>
#include <ostream>
#include <string>

inline void PrintTo(const AuthState& state, std::ostream* out) {
    *out << state.description().toStdString();
}

// The sign-in world of one test: the real client against the fake backend,
// the session file, the user defaults, the local cache and the image files in
// a sandbox, the guest store and a coordinator that reports to a recorder.
struct AuthWorld : BackendFixture {
    UserDefaults defaults{sandbox.path(QStringLiteral("defaults.cbor"))};
    SystemClock cacheClock;
    LocalCache cache{sandbox.path(QStringLiteral("data/com.kolvane.app/LocalCache.store")),
                     &defaults, cacheClock};
    ImageCache images{sandbox.path(QStringLiteral("data/images"))};
    GuestSessionStore guest{&api, &keychain, &defaults};
    RecordingAnalytics analytics;
    AuthCoordinator auth{&keychain, &api, services()};
    ManualClock clock{QDateTime(QDate(2025, 3, 8), QTime(9, 0), Qt::UTC)};
    // What the sign-in screens are built from.
    AuthScreens screens{&auth, &clock};

    AuthCoordinator::Services services() {
        return {&guest, &analytics, &cache, &images, nullptr, &defaults};
    }

    QString sessionPath() const { return keychain.sessionFileURL().toLocalFile(); }

    // The JSON of the session file as stored, or an empty object.
    QJsonObject storedSession() const {
        QFile file(sessionPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The app asked for a sign-in link, as the e-mail screen does, so that a
    // link may arrive; the request is forgotten again.
    void askForLink(AuthCoordinator& coordinator) {
        backend.on("POST", "/api/auth/native-send-magic-link",
                   FakeBackend::Response::json(200, "{}"));
        await(coordinator.sendMagicLink(QStringLiteral("ada@example.com")));
        backend.forgetRequests();
    }
    void askForLink() { askForLink(auth); }

    // A client that reaches nothing: its origin is a port no one listens on.
    std::unique_ptr<APIClient> unreachableClient() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        const quint16 port = server.serverPort();
        server.close();
        return std::make_unique<APIClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                                           &keychain, &network);
    }
};

// The answer of a sign-in route: the token header (left out when empty) and
// a body.
inline FakeBackend::Response signInAnswer(const std::string& token, const std::string& body) {
    FakeBackend::Response response = FakeBackend::Response::json(200, body);
    if (!token.empty())
        response.headers.emplace_back("set-auth-token", token);
    return response;
}

inline std::string userBody(const std::string& id = "u1", const std::string& more = "") {
    return R"({"user":{"id":")" + id + R"(","email":"ada@example.com","name":"Ada")" + more + "}}";
}

inline const std::string kLinkPath = "/api/auth/native-verify-magic-link";
inline const std::string kCodePath = "/api/auth/native-verify-code";
inline const std::string kPasswordPath = "/api/auth/sign-in/email";
inline const std::string kSendPath = "/api/auth/native-send-magic-link";

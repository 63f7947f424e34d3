#pragma once

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

class APIClient;
class WebAuthenticationSession;

// One attempt to connect the user's Google account: the backend prepares the
// consent page, the browser shows it, and the "kolvane:" callback tells how
// it ended. The app never sees a Google credential in this flow.
class GoogleOAuthCoordinator {
public:
    struct Outcome {
        enum class Kind {
            connected,
            canceled,
            failed
        };
        Kind kind = Kind::failed;
        QString reason; // failed only: a short machine-readable code

        static Outcome connected() { return {Kind::connected, {}}; }
        static Outcome canceled() { return {Kind::canceled, {}}; }
        static Outcome failed(QString reason) { return {Kind::failed, std::move(reason)}; }
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    GoogleOAuthCoordinator(APIClient* api, WebAuthenticationSession* session);

    // Never throws: every failure is an outcome with its reason.
    QCoro::Task<Outcome> connect();

    // Reads only the callback's query: "status" (the first), then "reason".
    static Outcome outcomeFromCallback(const QUrl& callback);

private:
    APIClient* m_api;
    WebAuthenticationSession* m_session;
};

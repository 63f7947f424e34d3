#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace localbackend {

// A request the backend refuses: the status and the JSON error body it
// answers with. Thrown by the services, turned into the answer by the server.
class RouteError : public std::runtime_error {
public:
    RouteError(int status, const QString& code, std::optional<int> attemptsLeft = std::nullopt)
        : std::runtime_error(code.toStdString())
        , m_status(status)
        , m_code(code)
        , m_attemptsLeft(attemptsLeft) {}

    int status() const { return m_status; }
    const QString& code() const { return m_code; }

    // {"error": code, "attemptsLeft"?: n}
    QJsonObject body() const {
        QJsonObject body{{QStringLiteral("error"), m_code}};
        if (m_attemptsLeft)
            body.insert(QStringLiteral("attemptsLeft"), *m_attemptsLeft);
        return body;
    }

    static RouteError badRequest(const QString& code = QStringLiteral("invalid_request")) {
        return RouteError(400, code);
    }
    static RouteError unauthorized() { return RouteError(401, QStringLiteral("unauthorized")); }
    static RouteError notFound() { return RouteError(404, QStringLiteral("not_found")); }
    // A tool route's refusal: status 200 with the error in the envelope.
    static RouteError toolError(const QString& code) { return RouteError(200, code); }

private:
    int m_status;
    QString m_code;
    std::optional<int> m_attemptsLeft;
};

} // namespace localbackend

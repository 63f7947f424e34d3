/*
 * Turns results, refusals and failures of route handlers into JSON answers. authed() builds on
 * guarded(), so a failed token check or a failure while seeding is answered just like one in the
 * handler. The body readers refuse by throwing RouteError, so they belong inside a wrapped
 * handler.
 */
#include "RouteTable.h"

#include "DemoSeed.h"
#include "RouteError.h"

#include <QJsonDocument>

#include <optional>

namespace localbackend {

void sendJson(Response& res, int status, const QJsonObject& body) {
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
}

void sendJsonArray(Response& res, int status, const QJsonArray& body) {
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
}

QJsonObject bodyOf(const Request& req) {
    if (req.body.empty())
        return {};
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
    // Broken JSON and valid JSON of another shape, such as [1], both end as 400.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw RouteError::badRequest();
    return document.object();
}

QString text(const QJsonObject& body, const char* key) {
    const QJsonValue value = body.value(QLatin1String(key));
    // A missing key, null or a number is refused, but an empty string passes.
    if (!value.isString())
        throw RouteError::badRequest();
    return value.toString();
}

QString header(const Request& req, const char* name) {
    return QString::fromStdString(req.get_header_value(name));
}

RouteTable::RouteTable(httplib::Server& server, AuthService& auth, DemoSeed& seed, Console console)
    : m_server(server)
    , m_auth(auth)
    , m_seed(seed)
    , m_console(std::move(console)) {}

RouteTable::Handler RouteTable::guarded(Handler handler) const {
    // The console is captured by copy, so the returned handler does not refer back to this table.
    return [console = m_console, handler](const Request& req, Response& res) {
        try {
            handler(req, res);
        } catch (const RouteError& error) {
            sendJson(res, error.status(), error.body());
        } catch (const std::exception& error) {
            // The details go to the console only, and the client just sees "internal".
            console(QStringLiteral("[error] %1 %2: %3")
                        .arg(QString::fromStdString(req.method), QString::fromStdString(req.path),
                             QString::fromUtf8(error.what())));
            sendJson(res, 500, {{QStringLiteral("error"), QStringLiteral("internal")}});
        }
    };
}

RouteTable::Handler RouteTable::authed(AuthedHandler handler) const {
    // The two services are captured as pointers and must outlive the handler.
    return guarded([auth = &m_auth, seed = &m_seed, handler](const Request& req, Response& res) {
        const std::optional<Caller> caller = auth->authenticate(header(req, "Authorization"));
        if (!caller)
            throw RouteError::unauthorized();
        // Runs after the token check and before the handler, so even a first request finds the
        // seeded data.
        seed->ensureSeeded(caller->userId);
        handler(*caller, req, res);
    });
}

} // namespace localbackend

#pragma once

#include "AuthService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <httplib.h>

namespace localbackend {

class DemoSeed;

using Request = httplib::Request;
using Response = httplib::Response;
using Caller = AuthService::Caller;

void sendJson(Response& res, int status, const QJsonObject& body);
void sendJsonArray(Response& res, int status, const QJsonArray& body);
// The request body as a JSON object; an empty body reads as {}. Anything
// else is a bad request.
QJsonObject bodyOf(const Request& req);
// A string field of a body that must be there, else a bad request.
QString text(const QJsonObject& body, const char* key);
QString header(const Request& req, const char* name);

// What every route group registers its routes through: the server, and the
// two wrappers that turn a handler's refusals and failures into answers and
// that check the caller's token.
class RouteTable {
public:
    using Handler = httplib::Server::Handler;
    using AuthedHandler = std::function<void(const Caller&, const Request&, Response&)>;
    using Console = std::function<void(const QString&)>;

    RouteTable(httplib::Server& server, AuthService& auth, DemoSeed& seed, Console console);

    httplib::Server& server() { return m_server; }
    // Where the routes' lines go (sign-in notes, failures).
    const Console& console() const { return m_console; }

    // A refusal (RouteError) answers with its status and body; any other
    // failure is logged and answers 500 "internal".
    Handler guarded(Handler handler) const;
    // Every route but sign-in: a token this backend issued and that has not
    // expired, or 401. A caller seen for the first time gets the demo week.
    Handler authed(AuthedHandler handler) const;

private:
    httplib::Server& m_server;
    AuthService& m_auth;
    DemoSeed& m_seed;
    Console m_console;
};

} // namespace localbackend

#pragma once

#include "net/Endpoint.h"

#include <QJsonObject>

#include <utility>

// The three flag combinations a route can have.
enum class RouteAccess {
    signedIn,                 // bearer token, no history refresh
    signedInRefreshesHistory, // bearer token; success means logged history changed
    beforeSignIn,             // no bearer token (sign-in routes)
};

namespace RouteBuilding {

// A complete endpoint from its parts. The body is the encoded JSON (absent for
// routes without one, and when encoding failed).
template <class Response>
Endpoint<Response> make(HTTPMethod method, QString path, std::optional<QByteArray> body,
                        RouteAccess access, QList<URLQueryItem> query = {}) {
    Endpoint<Response> endpoint;
    endpoint.path = std::move(path);
    endpoint.method = method;
    endpoint.query = std::move(query);
    endpoint.body = std::move(body);
    endpoint.requiresAuth = access != RouteAccess::beforeSignIn;
    endpoint.refreshesHistory = access == RouteAccess::signedInRefreshesHistory;
    return endpoint;
}

// POST with a JSON body made from a record or object.
template <class Response>
Endpoint<Response> post(QString path, const QJsonObject& body,
                        RouteAccess access = RouteAccess::signedIn) {
    return make<Response>(HTTPMethod::POST, std::move(path), EndpointRequest::jsonBody(body),
                          access);
}

// `prefix` + the id as one path segment + `suffix`; empty when the id cannot
// stand as a segment, so that the client refuses the request instead of
// sending it to another route.
inline QString pathWithId(const QString& prefix, const QString& id, const QString& suffix = {}) {
    const std::optional<QString> segment = EndpointRequest::pathSegment(id);
    if (!segment)
        return {};
    return prefix + *segment + suffix;
}

} // namespace RouteBuilding

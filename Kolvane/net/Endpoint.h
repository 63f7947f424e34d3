#pragma once

#include "net/HTTPMethod.h"
#include "net/JsonReader.h"
#include "net/JsonWriter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct URLQueryItem {
    QString name;
    std::optional<QString> value;

    friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

// What APIClient::send needs to make one request: the route's fields without
// its response type.
struct EndpointRequest {
    QString path; // begins "/api/"; anything else is refused as a bad URL
    HTTPMethod method = HTTPMethod::GET;
    QList<URLQueryItem> query;
    std::optional<QByteArray> body; // encoded JSON; absent: no body, no Content-Type
    bool requiresAuth = true;
    bool refreshesHistory = false;
    // Sent as "Idempotency-Key" when not empty: a request sent again under
    // the same key (after a kill or a lost answer) is answered with what the
    // first one stored, by a backend that honours it.
    QString idempotencyKey;

    // The JSON text of a request body, or nothing when it cannot be encoded
    // (a route is then sent without a body).
    static std::optional<QByteArray> jsonBody(const QJsonValue& value) {
        return JsonWriter::tryEncode(value);
    }

    // An identifier placed in the path as exactly one segment: every character
    // outside the unreserved set is percent-encoded. An empty id, "." or ".."
    // would name another route, so it gives nothing and the factory leaves the
    // path empty, which the client refuses.
    static std::optional<QString> pathSegment(const QString& id);
};

// One backend route. The response type only fixes what the caller decodes
// the answer into; nothing of it is stored.
template <class Response>
struct Endpoint : EndpointRequest {
    using ResponseType = Response;
};

// A request body with no fields: "{}".
struct EmptyBody {
    QJsonObject toJson() const { return {}; }
};

// The answer of routes whose body carries nothing the caller uses: any
// well-formed JSON document decodes to it, a list or a scalar included.
struct EmptyResponse {};

template <>
struct JsonCoding<EmptyResponse> {
    static EmptyResponse read(const JsonReader&) { return {}; }
    static QString typeName() { return QStringLiteral("EmptyResponse"); }
};

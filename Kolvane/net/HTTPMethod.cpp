/*
 * Converts HTTP methods to and from their names; parsing compares against toString(), so both
 * share one spelling.
 */
#include "net/HTTPMethod.h"

QString toString(HTTPMethod method) {
    switch (method) {
    case HTTPMethod::GET:
        return QStringLiteral("GET");
    case HTTPMethod::POST:
        return QStringLiteral("POST");
    case HTTPMethod::PUT:
        return QStringLiteral("PUT");
    case HTTPMethod::DELETE:
        return QStringLiteral("DELETE");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<HTTPMethod> httpMethodFromString(const QString& text) {
    // A new method must join this list too, or its name will not parse.
    for (HTTPMethod method :
         {HTTPMethod::GET, HTTPMethod::POST, HTTPMethod::PUT, HTTPMethod::DELETE}) {
        if (toString(method) == text)
            return method;
    }
    return std::nullopt;
}

#pragma once

#include <QString>

#include <optional>

enum class HTTPMethod {
    GET,
    POST,
    PUT,
    DELETE
};

QString toString(HTTPMethod method);
// Exactly "GET", "POST", "PUT" or "DELETE" (case-sensitive); nothing otherwise.
std::optional<HTTPMethod> httpMethodFromString(const QString& text);

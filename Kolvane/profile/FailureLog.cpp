/*
 * Turns an exception into a log line, leaving out of server and decoding errors the text they
 * carry.
 */
#include "profile/FailureLog.h"

#include "net/APIError.h"
#include "platform/ErrorDescription.h"

QString describeFailure(const std::exception& error) {
    const auto* api = dynamic_cast<const APIError*>(&error);
    if (!api)
        return describe(error);
    switch (api->kind()) {
    case APIError::Case::server:
        // Gives, for example, "server(status: 502, body: 120 characters)"; an absent body counts
        // as 0.
        return QStringLiteral("server(status: %1, body: %2 characters)")
            .arg(api->status())
            .arg(api->body() ? api->body()->size() : 0);
    case APIError::Case::decoding:
        // The decoder's words may quote a value of the body.
        return QStringLiteral("decoding");
    default:
        return api->debugDescription();
    }
}

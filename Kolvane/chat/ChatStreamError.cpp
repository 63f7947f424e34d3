/*
 * Builds one error value per kind of failed turn and words it for the logs.
 */
#include "chat/ChatStreamError.h"

// Equality compares all four stored fields, so each factory fills the ones its case does not use
// with the same empty values; that way two canceled() errors are equal.
ChatStreamError::ChatStreamError(Case kind, QString text, qint64 status,
                                 std::optional<QString> body)
    : m_case(kind)
    , m_text(std::move(text))
    , m_status(status)
    , m_body(std::move(body)) {
    // what() hands out a pointer into these bytes, so they live in the object. They come last
    // because description() reads the other fields.
    m_what = description().toUtf8();
}

ChatStreamError ChatStreamError::transport(QString underlying) {
    return {Case::transport, std::move(underlying), 0, std::nullopt};
}

ChatStreamError ChatStreamError::server(qint64 status, std::optional<QString> body) {
    return {Case::server, QString(), status, std::move(body)};
}

ChatStreamError ChatStreamError::decoding(QString underlying) {
    return {Case::decoding, std::move(underlying), 0, std::nullopt};
}

ChatStreamError ChatStreamError::protocolError(QString text) {
    return {Case::protocolError, std::move(text), 0, std::nullopt};
}

ChatStreamError ChatStreamError::unauthorized() {
    return {Case::unauthorized, QString(), 0, std::nullopt};
}

ChatStreamError ChatStreamError::canceled() {
    return {Case::canceled, QString(), 0, std::nullopt};
}

QString ChatStreamError::description() const {
    switch (m_case) {
    case Case::transport:
        return QStringLiteral("transport: %1").arg(m_text);
    case Case::server:
        // The body goes in after the status, so a "%1" inside the server's text is not taken for a
        // placeholder.
        return m_body ? QStringLiteral("server(%1): %2").arg(m_status).arg(*m_body)
                      : QStringLiteral("server(%1)").arg(m_status);
    case Case::decoding:
        return QStringLiteral("decoding: %1").arg(m_text);
    case Case::protocolError:
        return QStringLiteral("protocolError: %1").arg(m_text);
    case Case::unauthorized:
        return QStringLiteral("unauthorized");
    case Case::canceled:
        return QStringLiteral("canceled");
    }
    // Reached only by a value outside the enum.
    return {};
}

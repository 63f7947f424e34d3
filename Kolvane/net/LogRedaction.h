#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The one way a body (a backend answer, a request, a stored record) goes into
// a log line: secrets hidden, then cut to a bounded length. Used by the
// backend client and by the chat engine alike.
namespace LogRedaction {

// The most of a body that one log line shows, in user-perceived characters.
inline constexpr qint64 bodyLimit = 1024;

// The text with secrets hidden (redactSecretValues) and cut to `limit`
// user-perceived characters, with "…(N more chars)" after a cut.
QString text(const QString& text, qint64 limit = bodyLimit);
// The same for raw bytes; "<N bytes, non-utf8>" when they are not UTF-8.
QString body(const QByteArray& bytes, qint64 limit = bodyLimit);

// The error code a failed answer's body names, when it names one where
// backends put it ({"error": "code"}, or {"error": {"status": "CODE"}}) and
// it is one of the codes the app knows (the backend's refusals it tells
// apart, a Google API's statuses). Nothing for any other body or code: the
// member's text never reaches a log unless it is a known code.
std::optional<QString> errorCode(const QByteArray& body);

// What a log line says about a failed answer's body, never the body itself:
// "error: <code>, body: <N> bytes", or "error: none, ..." when the body names
// no known code (errorCode).
QString failedBodySummary(const QByteArray& body);
QString failedBodySummary(const std::optional<QString>& body);

} // namespace LogRedaction

// The text with every secret replaced by "<redacted>":
// - the value of every JSON member whose name contains "token", "secret",
//   "password", "code", "authorization", "cookie" or "key" (in any letter
//   case), whatever the value's type;
// - the credential after "Bearer" (in any letter case), wherever it stands.
// Everything else stays as it was. Works on malformed or cut-off JSON and on
// plain text too, so that a log line never carries a credential.
QString redactSecretValues(const QString& text);

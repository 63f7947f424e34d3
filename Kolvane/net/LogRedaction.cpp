/*
 * Prepares text and answer bodies for log lines. redactSecretValues makes two passes: a regular
 * expression blanks credentials after "bearer", then a left-to-right scan copies the text and
 * swaps the value of a secret-named member for a marker. The scan finds its bounds with stringEnd
 * and valueEnd rather than a JSON parser, so cut-off input still gets through. LogRedaction::text
 * and body cut the result to a limit, while errorCode and failedBodySummary parse the body and
 * report a listed code and a size.
 */
#include "net/LogRedaction.h"

#include "net/DecodingError.h"
#include "net/JsonReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

// The index just past the JSON string that opens at `start` (a double
// quote), or the end of the text when it is cut off.
qsizetype stringEnd(const QString& text, qsizetype start) {
    // A backslash skips the character after it, so an escaped quote does not end the string, while
    // a quote after an escaped backslash does. A text ending in a backslash pushes i past the end
    // and falls through to text.size().
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\'))
            ++i;
        else if (text[i] == QLatin1Char('"'))
            return i + 1;
    }
    return text.size();
}

// The index just past the JSON value that begins at `start`: a string, a
// list or object with everything nested in it, or a bare scalar.
qsizetype valueEnd(const QString& text, qsizetype start) {
    if (start >= text.size())
        return start;
    const QChar first = text[start];
    if (first == QLatin1Char('"'))
        return stringEnd(text, start);
    if (first == QLatin1Char('{') || first == QLatin1Char('[')) {
        // Both bracket kinds share one count. For [1,{"a":"]"}] the depth goes 1, 2, 1, 0; the
        // bracket inside the string is skipped and not counted.
        int depth = 0;
        for (qsizetype i = start; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('"')) {
                // One less than the end, because the loop's ++i then steps onto the character
                // after the closing quote.
                i = stringEnd(text, i) - 1;
            } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return text.size();
    }
    // A bare scalar ends before a comma, closing bracket or white space, which the caller then
    // copies: for "12}" the result is the index of the brace.
    qsizetype i = start;
    while (i < text.size() && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('}') &&
           text[i] != QLatin1Char(']') && !text[i].isSpace())
        ++i;
    return i;
}

bool isSecretKey(const QString& quotedKey) {
    // Decode escapes, so "\u0074oken" is caught as well.
    QString key = quotedKey;
    try {
        key = JsonReader::parse(quotedKey.toUtf8()).toString();
    } catch (const DecodingError&) {
    }
    static const QLatin1StringView secretWords[] = {
        QLatin1StringView("token"),         QLatin1StringView("secret"),
        QLatin1StringView("password"),      QLatin1StringView("code"),
        QLatin1StringView("authorization"), QLatin1StringView("cookie"),
        QLatin1StringView("key"),
    };
    for (QLatin1StringView word : secretWords) {
        // A substring match reaches further than exact names: "keyboard" counts as secret just as
        // "apiKey" does.
        if (key.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// "Bearer" and the credential after it, as a header or a log line writes it.
QString redactBearerValues(const QString& text) {
    if (!text.contains(QLatin1String("bearer"), Qt::CaseInsensitive))
        return text;
    static const QRegularExpression bearer(
        QStringLiteral(R"((\bbearer)(\s+)[A-Za-z0-9\-._~+/]+=*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    // The two groups put back the word in its own letter case and its spacing. The marker contains
    // no quote, so a JSON string around it keeps its bounds for the scan that follows.
    result.replace(bearer, QStringLiteral("\\1\\2<redacted>"));
    return result;
}

} // namespace

QString redactSecretValues(const QString& input) {
    const QString text = redactBearerValues(input);
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('"')) {
            result += text[i++];
            continue;
        }
        const qsizetype end = stringEnd(text, i);
        const QString quoted = text.mid(i, end - i);
        result += quoted;
        i = end;
        qsizetype colon = i;
        while (colon < text.size() && text[colon].isSpace())
            ++colon;
        // A string with no colon after it is a value or plain text. i still points just past it,
        // so the white space skipped here is copied by the main loop.
        if (colon >= text.size() || text[colon] != QLatin1Char(':') || !isSecretKey(quoted))
            continue;
        qsizetype value = colon + 1;
        while (value < text.size() && text[value].isSpace())
            ++value;
        result += text.mid(i, value - i);
        // The marker is a quoted string whatever the old value was: {"token": 12} becomes
        // {"token": "<redacted>"}. A secret object is replaced whole, while an object under
        // another name is scanned inside.
        result += QStringLiteral("\"<redacted>\"");
        i = valueEnd(text, value);
    }
    return result;
}

QString LogRedaction::text(const QString& text, qint64 limit) {
    // Hiding comes before cutting, so the limit counts characters of the redacted text.
    return textPreview(redactSecretValues(text), limit);
}

QString LogRedaction::body(const QByteArray& bytes, qint64 limit) {
    const std::optional<QString> decoded = utf8Text(bytes);
    if (!decoded)
        return QStringLiteral("<%1 bytes, non-utf8>").arg(bytes.size());
    return text(*decoded, limit);
}

std::optional<QString> LogRedaction::errorCode(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    QJsonValue code = document.object().value(QLatin1String("error"));
    if (code.isObject())
        code = code.toObject().value(QLatin1String("status"));
    // A missing member is Undefined and ends here too, as does a number.
    if (!code.isString())
        return std::nullopt;
    // Only the codes this app acts on or shows words for, and the Google
    // APIs' fixed statuses: anything else in that member, however much it
    // looks like a code ("ada_lovelace"), may be the user's own text.
    static const QSet<QString> known{
        // The backend's refusals that the app tells apart.
        QStringLiteral("already_used"),
        QStringLiteral("analysis_failed"),
        QStringLiteral("caloric_inconsistency"),
        QStringLiteral("code_invalidated"),
        QStringLiteral("cross_user_edit_refused"),
        QStringLiteral("expired"),
        QStringLiteral("internal"),
        QStringLiteral("invalid_code"),
        QStringLiteral("invalid_email"),
        QStringLiteral("invalid_input"),
        QStringLiteral("invalid_token"),
        QStringLiteral("invalid_url"),
        QStringLiteral("label_basis_required"),
        QStringLiteral("low_confidence_critical_field"),
        QStringLiteral("memory_not_found"),
        QStringLiteral("network_error"),
        QStringLiteral("no_targets_set"),
        QStringLiteral("not_connected"),
        QStringLiteral("not_found"),
        QStringLiteral("rate_limited"),
        QStringLiteral("serving_size_required_for_per_serving"),
        QStringLiteral("session_error"),
        QStringLiteral("session_start_failed"),
        QStringLiteral("unauthorized"),
        // The statuses of a Google API error ({"error": {"status": ...}}).
        QStringLiteral("ABORTED"),
        QStringLiteral("ALREADY_EXISTS"),
        QStringLiteral("CANCELLED"),
        QStringLiteral("DATA_LOSS"),
        QStringLiteral("DEADLINE_EXCEEDED"),
        QStringLiteral("FAILED_PRECONDITION"),
        QStringLiteral("INTERNAL"),
        QStringLiteral("INVALID_ARGUMENT"),
        QStringLiteral("NOT_FOUND"),
        QStringLiteral("OUT_OF_RANGE"),
        QStringLiteral("PERMISSION_DENIED"),
        QStringLiteral("RESOURCE_EXHAUSTED"),
        QStringLiteral("UNAUTHENTICATED"),
        QStringLiteral("UNAVAILABLE"),
        QStringLiteral("UNIMPLEMENTED"),
        QStringLiteral("UNKNOWN"),
    };
    const QString text = code.toString();
    // The match is case-sensitive, so "internal" and "INTERNAL" need separate entries.
    if (!known.contains(text))
        return std::nullopt;
    return text;
}

// The body {"error":"expired"} gives "error: expired, body: 19 bytes".
QString LogRedaction::failedBodySummary(const QByteArray& body) {
    return QStringLiteral("error: %1, body: %2 bytes")
        .arg(errorCode(body).value_or(QStringLiteral("none")))
        .arg(body.size());
}

QString LogRedaction::failedBodySummary(const std::optional<QString>& body) {
    // The size counts UTF-8 bytes, not QString's UTF-16 units; an absent body gives "error: none,
    // body: 0 bytes".
    return failedBodySummary(body ? body->toUtf8() : QByteArray());
}

#include "net/DecodingError.h"

#include "net/JsonReader.h"

#include <QStringDecoder>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

DecodingError::DecodingError(Kind kind, QString subject, CodingPath path, QString description)
    : m_kind(kind)
    , m_subject(std::move(subject))
    , m_path(std::move(path))
    , m_description(std::move(description)) {
    m_what = describeDecodingError(*this).toUtf8();
}

DecodingError DecodingError::typeMismatch(const QString& expectedType, CodingPath path,
                                          const QString& description) {
    return DecodingError(Kind::typeMismatch, expectedType, std::move(path), description);
}

DecodingError DecodingError::valueNotFound(const QString& expectedType, CodingPath path,
                                           const QString& description) {
    return DecodingError(Kind::valueNotFound, expectedType, std::move(path), description);
}

DecodingError DecodingError::keyNotFound(const QString& key, CodingPath path,
                                         const QString& description) {
    return DecodingError(Kind::keyNotFound, key, std::move(path), description);
}

DecodingError DecodingError::dataCorrupted(CodingPath path, const QString& description) {
    return DecodingError(Kind::dataCorrupted, QString(), std::move(path), description);
}

QString codingPathText(const CodingPath& path) {
    if (path.isEmpty())
        return QStringLiteral("<root>");
    QStringList pieces;
    pieces.reserve(path.size());
    for (const CodingKey& key : path) {
        if (key.intValue)
            pieces << QStringLiteral("[%1]").arg(*key.intValue);
        else
            pieces << key.stringValue;
    }
    return pieces.join(QLatin1Char('.'));
}

QString describeDecodingError(const DecodingError& error) {
    const QString path = codingPathText(error.codingPath());
    const QString& description = error.debugDescription();
    switch (error.kind()) {
    case DecodingError::Kind::typeMismatch:
        return QStringLiteral("typeMismatch(%1) at %2: %3").arg(error.subject(), path, description);
    case DecodingError::Kind::valueNotFound:
        return QStringLiteral("valueNotFound(%1) at %2: %3")
            .arg(error.subject(), path, description);
    case DecodingError::Kind::keyNotFound:
        return QStringLiteral("keyNotFound(%1) at %2: %3").arg(error.subject(), path, description);
    case DecodingError::Kind::dataCorrupted:
        return QStringLiteral("dataCorrupted at %1: %2").arg(path, description);
    }
    return {};
}

EncodingError::EncodingError(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toUtf8()) {}

std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString textPreview(const QString& text, qint64 limit) {
    limit = std::max<qint64>(limit, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    qsizetype cut = text.size();
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == limit)
            cut = finder.position();
    }
    if (count <= limit)
        return text;
    if (limit == 0)
        cut = 0;
    return text.left(cut) + QStringLiteral("\u2026(%1 more chars)").arg(count - limit);
}

QString bodyPreview(const QByteArray& bytes, qint64 limit) {
    const std::optional<QString> text = utf8Text(bytes);
    if (!text)
        return QStringLiteral("<%1 bytes, non-utf8>").arg(bytes.size());
    return textPreview(*text, limit);
}

namespace {

// The index just past the JSON string that opens at `start` (a double
// quote), or the end of the text when it is cut off.
qsizetype stringEnd(const QString& text, qsizetype start) {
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
        int depth = 0;
        for (qsizetype i = start; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('"')) {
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
    return key.contains(QLatin1String("token"), Qt::CaseInsensitive) ||
           key.contains(QLatin1String("secret"), Qt::CaseInsensitive);
}

} // namespace

QString redactSecretValues(const QString& text) {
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
        if (colon >= text.size() || text[colon] != QLatin1Char(':') || !isSecretKey(quoted))
            continue;
        qsizetype value = colon + 1;
        while (value < text.size() && text[value].isSpace())
            ++value;
        result += text.mid(i, value - i);
        result += QStringLiteral("\"<redacted>\"");
        i = valueEnd(text, value);
    }
    return result;
}

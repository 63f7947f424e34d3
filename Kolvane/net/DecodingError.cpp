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

QString describeDecodingErrorForLog(const DecodingError& error) {
    const QString path = codingPathText(error.codingPath());
    switch (error.kind()) {
    case DecodingError::Kind::typeMismatch:
        return QStringLiteral("typeMismatch(%1) at %2").arg(error.subject(), path);
    case DecodingError::Kind::valueNotFound:
        return QStringLiteral("valueNotFound(%1) at %2").arg(error.subject(), path);
    case DecodingError::Kind::keyNotFound:
        return QStringLiteral("keyNotFound(%1) at %2").arg(error.subject(), path);
    case DecodingError::Kind::dataCorrupted:
        return QStringLiteral("dataCorrupted at %1").arg(path);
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

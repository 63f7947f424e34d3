#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <optional>

// One step of the path from the root of a JSON document down to a value: a
// member name, or a position in a list.
struct CodingKey {
    QString stringValue;
    std::optional<qsizetype> intValue;

    static CodingKey member(const QString& name) { return {name, std::nullopt}; }
    static CodingKey index(qsizetype position) { return {QString::number(position), position}; }
};

using CodingPath = QList<CodingKey>;

// Why a JSON document does not fit the record it was read as. Thrown by
// JsonReader and by the records' fromJson; APIClient turns it into
// APIError::decoding.
class DecodingError : public std::exception {
public:
    enum class Kind {
        typeMismatch,
        valueNotFound,
        keyNotFound,
        dataCorrupted
    };

    static DecodingError typeMismatch(const QString& expectedType, CodingPath path,
                                      const QString& description);
    static DecodingError valueNotFound(const QString& expectedType, CodingPath path,
                                       const QString& description);
    static DecodingError keyNotFound(const QString& key, CodingPath path,
                                     const QString& description);
    static DecodingError dataCorrupted(CodingPath path, const QString& description);

    Kind kind() const { return m_kind; }
    // The expected type (typeMismatch, valueNotFound) or the missing key (keyNotFound).
    const QString& subject() const { return m_subject; }
    const CodingPath& codingPath() const { return m_path; }
    const QString& debugDescription() const { return m_description; }

    const char* what() const noexcept override { return m_what.constData(); }

private:
    DecodingError(Kind kind, QString subject, CodingPath path, QString description);

    Kind m_kind;
    QString m_subject;
    CodingPath m_path;
    QString m_description;
    QByteArray m_what;
};

// "entries.[2].amountG"; "<root>" for the empty path.
QString codingPathText(const CodingPath& path);

// "typeMismatch(Int) at entries.[2].amountG: ...", and the like for each kind.
QString describeDecodingError(const DecodingError& error);
// The same without the free-text description, which may quote a value of the
// body ("expected ISO 8601 date, got ..."): what failed and where, for logs.
QString describeDecodingErrorForLog(const DecodingError& error);

// The bytes as UTF-8 text, or nothing when they are not valid UTF-8 (an empty
// body is valid and gives an empty text).
std::optional<QString> utf8Text(const QByteArray& bytes);

// A response body in bounded form for the log: the whole text when it has at
// most `limit` user-perceived characters, else the first `limit` of them and
// "…(N more chars)"; "<N bytes, non-utf8>" when the bytes are not UTF-8.
QString bodyPreview(const QByteArray& bytes, qint64 limit);
// The same for a text already decoded.
QString textPreview(const QString& text, qint64 limit);

// A value that cannot be written as JSON (a number that is not finite).
class EncodingError : public std::exception {
public:
    explicit EncodingError(QString description);
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};

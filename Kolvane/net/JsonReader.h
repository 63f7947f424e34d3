#pragma once

#include "net/DecodingError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <type_traits>

template <class T>
struct JsonCoding;

template <class T>
inline constexpr bool isOptionalType = false;
template <class T>
inline constexpr bool isOptionalType<std::optional<T>> = true;

// A read-only view of one JSON value together with its coding path, so that
// every failure names where in the document it happened.
//
// The path is not built while reading: a reader made by member() or
// elements() points to its parent and knows only its own step, and the whole
// path is put together when a failure is thrown. Such a reader must
// therefore not outlive the reader it came from (read members where they
// are taken, as fromJson does).
//
// Records read themselves with `static T fromJson(const JsonReader&)` and write
// themselves with `QJsonObject toJson() const` (or `QJsonValue`). The member
// readers follow one set of rules everywhere:
//   read<T>(key)          required: missing -> keyNotFound, null -> valueNotFound,
//                         wrong JSON type -> typeMismatch
//   readIfPresent<T>(key) missing or null -> nullopt; a present value must fit
//   readOr<T>(key, x)     readIfPresent, falling back to x
//   tryRead<T>(key)       lenient: any failure -> nullopt
class JsonReader {
public:
    JsonReader() = default;
    explicit JsonReader(QJsonValue value, CodingPath path = {});

    // Parses a whole document; any JSON value may stand at the top, a scalar
    // included. Empty or malformed bytes throw dataCorrupted at the root.
    static JsonReader parse(const QByteArray& bytes);

    const QJsonValue& value() const { return m_value; }
    // From the root down to this value; built anew on every call.
    CodingPath codingPath() const;

    bool isNull() const { return m_value.isNull() || m_value.isUndefined(); }
    bool isObject() const { return m_value.isObject(); }
    bool isArray() const { return m_value.isArray(); }
    bool contains(const QString& key) const;

    // The member `key` of this object (keyNotFound when it lacks one).
    JsonReader member(const QString& key) const;
    // The member `key`, or nothing when it is missing or null.
    std::optional<JsonReader> memberIfPresent(const QString& key) const;
    // The elements of this list, each with its own path.
    QList<JsonReader> elements() const;
    // The member names of this object.
    QStringList keys() const;

    template <class T>
    T read() const {
        return JsonCoding<T>::read(*this);
    }

    template <class T>
    T read(const QString& key) const {
        if constexpr (std::is_same_v<T, QString>) {
            // Text members are read most; the usual case takes no child reader.
            QString text;
            if (probeText(key, text) == Probe::text)
                return text;
        }
        const JsonReader child = member(key);
        if constexpr (!isOptionalType<T>) {
            if (child.isNull())
                throw DecodingError::valueNotFound(
                    JsonCoding<T>::typeName(), child.codingPath(),
                    QStringLiteral("Expected %1 value but found null instead.")
                        .arg(JsonCoding<T>::typeName()));
        }
        return child.read<T>();
    }

    template <class T>
    std::optional<T> readIfPresent(const QString& key) const {
        if constexpr (std::is_same_v<T, QString>) {
            QString text;
            switch (probeText(key, text)) {
            case Probe::text:
                return text;
            case Probe::absentOrNull:
                return std::nullopt;
            case Probe::other:
                break; // the reader below reports it
            }
        }
        if (const auto child = memberIfPresent(key))
            return child->read<T>();
        return std::nullopt;
    }

    template <class T>
    T readOr(const QString& key, T fallback) const {
        if (auto value = readIfPresent<T>(key))
            return std::move(*value);
        return fallback;
    }

    template <class T>
    std::optional<T> tryRead(const QString& key) const {
        try {
            return readIfPresent<T>(key);
        } catch (const DecodingError&) {
            return std::nullopt;
        }
    }

    // Scalar readers; each throws typeMismatch for another JSON type.
    bool toBool() const;
    double toDouble() const;
    qint64 toInt64() const;
    int toInt() const;
    QString toString() const;
    // ISO 8601 date and time with a zone designator, fractional seconds allowed.
    QDateTime toDateTime() const;

    [[noreturn]] void failTypeMismatch(const QString& expectedType) const;
    [[noreturn]] void failCorrupted(const QString& description) const;

private:
    enum class Probe {
        text,         // the member is text, now in `text`
        absentOrNull, // this object has no such member, or it is null
        other         // anything else, this value not an object included
    };
    // A look at the member `key` that throws nothing and builds no reader.
    Probe probeText(const QString& key, QString& text) const;

    JsonReader(QJsonValue value, const JsonReader* parent, QString key, qsizetype index);
    // The member `key`, or nothing when this object has none.
    std::optional<JsonReader> find(const QString& key) const;

    QJsonValue m_value;
    // The root's own path, as given to the public constructor.
    CodingPath m_basePath;
    // A member or element: the reader it was taken from and its step there,
    // a member name, or a list position when m_index is not negative.
    const JsonReader* m_parent = nullptr;
    QString m_key;
    qsizetype m_index = -1;
};

// How a type reads itself from a JsonReader. Records get the primary template
// through their static fromJson; scalars and containers are specialised below.
template <class T>
struct JsonCoding {
    static T read(const JsonReader& reader) {
        if (!reader.isObject())
            reader.failTypeMismatch(typeName());
        return T::fromJson(reader);
    }
    static QString typeName() { return QStringLiteral("Dictionary"); }
};

#define KOLVANE_SCALAR_CODING(Type, Reader, Name)                                                  \
    template <>                                                                                    \
    struct JsonCoding<Type> {                                                                      \
        static Type read(const JsonReader& reader) { return reader.Reader(); }                     \
        static QString typeName() { return QStringLiteral(Name); }                                 \
    };

KOLVANE_SCALAR_CODING(bool, toBool, "Bool")
KOLVANE_SCALAR_CODING(double, toDouble, "Double")
KOLVANE_SCALAR_CODING(qint64, toInt64, "Int64")
KOLVANE_SCALAR_CODING(int, toInt, "Int")
KOLVANE_SCALAR_CODING(QString, toString, "String")
KOLVANE_SCALAR_CODING(QDateTime, toDateTime, "Date")
#undef KOLVANE_SCALAR_CODING

template <class T>
struct JsonCoding<std::optional<T>> {
    static std::optional<T> read(const JsonReader& reader) {
        if (reader.isNull())
            return std::nullopt;
        return reader.read<T>();
    }
    static QString typeName() { return JsonCoding<T>::typeName(); }
};

template <class T>
struct JsonCoding<QList<T>> {
    static QList<T> read(const JsonReader& reader) {
        QList<T> result;
        const QList<JsonReader> elements = reader.elements();
        result.reserve(elements.size());
        for (const JsonReader& element : elements) {
            if constexpr (!isOptionalType<T>) {
                if (element.isNull())
                    throw DecodingError::valueNotFound(
                        JsonCoding<T>::typeName(), element.codingPath(),
                        QStringLiteral("Expected %1 but found null value instead.")
                            .arg(JsonCoding<T>::typeName()));
            }
            result.append(element.read<T>());
        }
        return result;
    }
    static QString typeName() { return QStringLiteral("Array"); }
};

template <class T>
struct JsonCoding<QMap<QString, T>> {
    static QMap<QString, T> read(const JsonReader& reader) {
        if (!reader.isObject())
            reader.failTypeMismatch(typeName());
        QMap<QString, T> result;
        for (const QString& key : reader.keys())
            result.insert(key, reader.read<T>(key));
        return result;
    }
    static QString typeName() { return QStringLiteral("Dictionary"); }
};

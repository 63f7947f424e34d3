#pragma once

#include "net/JsonReader.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

// Any JSON value, for payloads whose shape the app does not fix: tool inputs
// and outputs, message parts, per-nutrient values. Numbers are always doubles,
// null is a value of its own, and member order is not kept.
class JSONValue {
public:
    enum class Kind {
        boolean,
        number,
        string,
        array,
        object,
        null
    };

    JSONValue() = default; // null
    static JSONValue fromBool(bool value);
    static JSONValue fromNumber(double value);
    static JSONValue fromString(const QString& value);
    static JSONValue fromArray(const QList<JSONValue>& elements);
    static JSONValue fromObject(const QMap<QString, JSONValue>& members);
    static JSONValue null() { return {}; }

    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }

    // Payload of the matching case; a default value for any other case.
    bool toBool() const { return m_value.toBool(); }
    double toNumber() const { return m_value.toDouble(); }
    QString toString() const { return m_value.toString(); }
    QList<JSONValue> toArray() const;
    QMap<QString, JSONValue> toObject() const;

    // Reads any JSON value; every integer becomes the nearest double.
    static JSONValue fromJson(const JsonReader& reader);
    // Throws EncodingError for a number that is not finite.
    QJsonValue toJson() const;

    // Case-strict: true is not 1, and 1 is not "1". Numbers compare as IEEE
    // doubles (NaN equals nothing); text and keys compare after Unicode
    // canonical normalisation; object member order does not matter.
    friend bool operator==(const JSONValue& lhs, const JSONValue& rhs);

private:
    explicit JSONValue(QJsonValue value)
        : m_value(std::move(value)) {}

    QJsonValue m_value{QJsonValue::Null};
};

template <>
struct JsonCoding<JSONValue> {
    static JSONValue read(const JsonReader& reader) { return JSONValue::fromJson(reader); }
    static QString typeName() { return QStringLiteral("JSONValue"); }
};

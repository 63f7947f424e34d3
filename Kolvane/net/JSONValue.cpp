/*
 * Holds any JSON value as a Qt JSON value cut to double precision, and compares such values by
 * meaning rather than by representation. Outside data enters through fromJson(), which alone runs
 * the precision pass; the factories and container getters handle values that were built from
 * doubles or have been through it. Equality walks both trees in step, and toJson() checks for
 * non-finite numbers before a value leaves.
 */
#include "net/JSONValue.h"

#include "net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <limits>

namespace {

// Whether normalised() would change anything: only an integer that a double
// cannot hold exactly reads differently once it is a double. Looking costs
// no allocation, so the common value is kept as it is, shared, not copied.
bool needsNormalising(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double: {
        // toInteger() gives the sentinel back for a number with no exact 64-bit form, such as 0.5,
        // which is a double already. The real minimum, a power of two, is held exactly by a double
        // as well, so answering false for it is also right.
        constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
        constexpr qint64 exactLimit = qint64(1) << 53;
        const qint64 integer = value.toInteger(sentinel);
        // Beyond 2^53 doubles skip integers: 9007199254740993 becomes 9007199254740992. The range
        // test also flags larger integers that a double does hold, such as 2^54; converting those
        // changes nothing.
        return integer == sentinel ? false : (integer > exactLimit || integer < -exactLimit);
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (const QJsonValue& element : array) {
            if (needsNormalising(element))
                return true;
        }
        return false;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (needsNormalising(it.value()))
                return true;
        }
        return false;
    }
    case QJsonValue::Undefined:
        return true;
    default:
        return false;
    }
}

// Numbers keep only the precision of a double, as the rest of the app
// assumes; Qt would otherwise keep large integers exact.
QJsonValue normalised(const QJsonValue& value) {
    // Rebuilds the whole tree from the leaves up, so fromJson() calls it only when
    // needsNormalising() has found something to change.
    switch (value.type()) {
    case QJsonValue::Double:
        return QJsonValue(value.toDouble());
    case QJsonValue::Array: {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(normalised(element));
        return array;
    }
    case QJsonValue::Object: {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            object.insert(it.key(), normalised(it.value()));
        return object;
    }
    // Undefined becomes null, so the stored value always has a type that JSON can express.
    case QJsonValue::Undefined:
        return QJsonValue(QJsonValue::Null);
    default:
        return value;
    }
}

// Plain equality settles the usual case without the cost of normalising. Otherwise both sides are
// composed first, so "é" as one code point equals "e" followed by a combining acute accent.
bool sameText(const QString& lhs, const QString& rhs) {
    if (lhs == rhs)
        return true;
    return lhs.normalized(QString::NormalizationForm_C) ==
           rhs.normalized(QString::NormalizationForm_C);
}

// Recursive comparison behind operator==. The types must agree before any payload is read, because
// Qt's getters return defaults for a wrong type and would make false and null look alike.
bool equal(const QJsonValue& lhs, const QJsonValue& rhs) {
    if (lhs.type() != rhs.type())
        return false;
    switch (lhs.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return true;
    case QJsonValue::Bool:
        return lhs.toBool() == rhs.toBool();
    case QJsonValue::Double:
        return lhs.toDouble() == rhs.toDouble();
    case QJsonValue::String:
        return sameText(lhs.toString(), rhs.toString());
    case QJsonValue::Array: {
        const QJsonArray a = lhs.toArray();
        const QJsonArray b = rhs.toArray();
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!equal(a.at(i), b.at(i)))
                return false;
        }
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject a = lhs.toObject();
        const QJsonObject b = rhs.toObject();
        if (a.size() != b.size())
            return false;
        // The sizes are equal here, so it is enough to look up each member of one object in the
        // other. The exact lookup comes first; the linear scan runs only for a key it misses.
        for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
            auto match = b.constFind(it.key());
            if (match == b.constEnd()) {
                // Keys match under canonical equivalence too.
                for (auto other = b.constBegin(); other != b.constEnd(); ++other) {
                    if (sameText(other.key(), it.key())) {
                        match = other;
                        break;
                    }
                }
            }
            if (match == b.constEnd() || !equal(it.value(), match.value()))
                return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace

JSONValue JSONValue::fromBool(bool value) {
    return JSONValue(QJsonValue(value));
}

// Takes NaN and infinity as well; they are refused only when toJson() is called.
JSONValue JSONValue::fromNumber(double value) {
    return JSONValue(QJsonValue(value));
}

JSONValue JSONValue::fromString(const QString& value) {
    return JSONValue(QJsonValue(value));
}

// The elements need no precision pass, since each JSONValue already keeps to doubles.
JSONValue JSONValue::fromArray(const QList<JSONValue>& elements) {
    QJsonArray array;
    for (const JSONValue& element : elements)
        array.append(element.m_value);
    return JSONValue(array);
}

JSONValue JSONValue::fromObject(const QMap<QString, JSONValue>& members) {
    QJsonObject object;
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        object.insert(it.key(), it.value().m_value);
    return JSONValue(object);
}

JSONValue::Kind JSONValue::kind() const {
    switch (m_value.type()) {
    case QJsonValue::Bool:
        return Kind::boolean;
    case QJsonValue::Double:
        return Kind::number;
    case QJsonValue::String:
        return Kind::string;
    case QJsonValue::Array:
        return Kind::array;
    case QJsonValue::Object:
        return Kind::object;
    // Covers undefined along with null.
    default:
        return Kind::null;
    }
}

QList<JSONValue> JSONValue::toArray() const {
    QList<JSONValue> result;
    // A value that is not an array yields an empty one here, so the loop does not run.
    for (const QJsonValue& element : m_value.toArray())
        result.append(JSONValue(element));
    return result;
}

QMap<QString, JSONValue> JSONValue::toObject() const {
    QMap<QString, JSONValue> result;
    const QJsonObject object = m_value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        result.insert(it.key(), JSONValue(it.value()));
    return result;
}

JSONValue JSONValue::fromJson(const JsonReader& reader) {
    // A reference, so a value that needs no change is shared with the reader's tree instead of
    // rebuilt.
    const QJsonValue& value = reader.value();
    return JSONValue(needsNormalising(value) ? normalised(value) : value);
}

QJsonValue JSONValue::toJson() const {
    // JSON has no spelling for NaN or infinity, and Qt would silently write them as null.
    JsonWriter::requireFinite(m_value);
    return m_value;
}

bool operator==(const JSONValue& lhs, const JSONValue& rhs) {
    return equal(lhs.m_value, rhs.m_value);
}

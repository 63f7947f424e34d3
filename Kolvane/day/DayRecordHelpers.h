/*
 * Compares and writes day records by overload choice: sameValue and toJsonValue have one overload
 * per kind of member, and lists, maps and records recurse into the overloads of what they hold.
 * Equality of a record runs from members() through sameFields down to single values. Writing runs
 * from a record's toJson through put to toJsonValue, and from there into the toJson of nested
 * records.
 */
#pragma once

#include "net/JSONValue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// Shared rules of the day records: member-wise equality and the JSON writer.
// Every day record lists its members once, in declaration order, in
// `members()`; equality walks that list.
namespace DayRecordHelpers {

// Equality. Text compares as Unicode canonical equivalents, numbers by plain
// IEEE equality (no tolerance), lists in order, maps by their key sets.
bool sameValue(const QString& lhs, const QString& rhs);
// NaN equals nothing, itself included, so a record holding one differs from its own copy. Likewise
// 0.1 + 0.2 differs from 0.3.
inline bool sameValue(double lhs, double rhs) {
    return lhs == rhs;
}
// Integer members have to be qint64: a plain int converts equally well to double, qint64 and bool,
// which makes the call ambiguous.
inline bool sameValue(qint64 lhs, qint64 rhs) {
    return lhs == rhs;
}
inline bool sameValue(bool lhs, bool rhs) {
    return lhs == rhs;
}
inline bool sameValue(const JSONValue& lhs, const JSONValue& rhs) {
    return lhs == rhs;
}
template <class T>
requires std::is_enum_v<T>
bool sameValue(T lhs, T rhs) {
    return lhs == rhs;
}
// Declared ahead of the bodies because they call each other. Records outside this namespace do not
// bring it into argument-dependent lookup, so an overload declared after a body would not be found
// from there.
template <class T>
requires requires(const T& value) {
    value.members();
}
bool sameValue(const T& lhs, const T& rhs);
template <class T>
bool sameValue(const std::optional<T>& lhs, const std::optional<T>& rhs);
template <class T>
bool sameValue(const QList<T>& lhs, const QList<T>& rhs);
template <class T>
bool sameValue(const QMap<QString, T>& lhs, const QMap<QString, T>& rhs);

template <class Tuple>
bool sameFields(const Tuple& lhs, const Tuple& rhs) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        // The fold stops at the first pair that differs; a record without members would count as
        // equal.
        return (sameValue(std::get<I>(lhs), std::get<I>(rhs)) && ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

template <class T>
requires requires(const T& value) {
    value.members();
}
bool sameValue(const T& lhs, const T& rhs) {
    return sameFields(lhs.members(), rhs.members());
}

template <class T>
bool sameValue(const std::optional<T>& lhs, const std::optional<T>& rhs) {
    if (lhs.has_value() != rhs.has_value())
        return false;
    // Here both sides hold a value or neither does, and two absent values are equal.
    return !lhs || sameValue(*lhs, *rhs);
}

template <class T>
bool sameValue(const QList<T>& lhs, const QList<T>& rhs) {
    if (lhs.size() != rhs.size())
        return false;
    for (qsizetype i = 0; i < lhs.size(); ++i) {
        if (!sameValue(lhs.at(i), rhs.at(i)))
            return false;
    }
    return true;
}

// The key of `map` that is canonically equivalent to `key`, if any.
template <class T>
typename QMap<QString, T>::const_iterator findKey(const QMap<QString, T>& map, const QString& key) {
    // The exact lookup spares the walk over all keys in the common case. The walk finds a key
    // spelled another way, such as U+00E9 against an e followed by U+0301.
    const auto exact = map.constFind(key);
    if (exact != map.constEnd())
        return exact;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (sameValue(it.key(), key))
            return it;
    }
    return map.constEnd();
}

template <class T>
bool sameValue(const QMap<QString, T>& lhs, const QMap<QString, T>& rhs) {
    // The loop walks only the keys of lhs, so this check is what catches an extra key in rhs: {a}
    // against {a, b} ends here.
    if (lhs.size() != rhs.size())
        return false;
    for (auto it = lhs.constBegin(); it != lhs.constEnd(); ++it) {
        const auto other = findKey(rhs, it.key());
        // The end iterator has no value, so it must be ruled out before value() is called.
        if (other == rhs.constEnd() || !sameValue(it.value(), other.value()))
            return false;
    }
    return true;
}

// Writing. Optional members are left out when absent; nothing is written as
// null except the nulls that a JSONValue holds.
inline QJsonValue toJsonValue(const QString& value) {
    return value;
}
inline QJsonValue toJsonValue(double value) {
    return value;
}
inline QJsonValue toJsonValue(qint64 value) {
    return value;
}
inline QJsonValue toJsonValue(bool value) {
    return value;
}
inline QJsonValue toJsonValue(const JSONValue& value) {
    return value.toJson();
}
template <class T>
requires std::is_enum_v<T> QJsonValue toJsonValue(T value) {
    // Found by argument-dependent lookup, so an enum that is written needs a toString in its own
    // namespace.
    return toString(value);
}
template <class T>
requires requires(const T& value) {
    value.toJson();
}
QJsonValue toJsonValue(const T& value) {
    return value.toJson();
}
// Declared before the bodies for the same reason as the sameValue templates: a list of maps or a
// map of lists needs both in sight.
template <class T>
QJsonValue toJsonValue(const QList<T>& values);
template <class T>
QJsonValue toJsonValue(const QMap<QString, T>& values);

template <class T>
QJsonValue toJsonValue(const QList<T>& values) {
    QJsonArray array;
    for (const T& value : values)
        array.append(toJsonValue(value));
    return array;
}

template <class T>
QJsonValue toJsonValue(const QMap<QString, T>& values) {
    QJsonObject object;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        object.insert(it.key(), toJsonValue(it.value()));
    return object;
}

template <class T>
void put(QJsonObject& object, const QString& key, const T& value) {
    object.insert(key, toJsonValue(value));
}

// More specialized than the put above, so it is chosen for optional members. That matters because
// toJsonValue has no overload for std::optional.
template <class T>
void put(QJsonObject& object, const QString& key, const std::optional<T>& value) {
    if (value)
        object.insert(key, toJsonValue(*value));
}

} // namespace DayRecordHelpers

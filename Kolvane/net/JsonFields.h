/*
 * Turns the fields of request records into JSON members. put() and putIfPresent() both go through
 * the toValue() overloads, which recurse through lists and maps until they reach a scalar or a
 * record's own toJson().
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Small helpers for writing request records: each field as its JSON value, and
// optional fields only when they hold a value (never as null).
namespace JsonFields {

// The scalar overloads must stay above the templates: a call inside a template finds only
// overloads declared before it, as argument-dependent lookup on Qt or built-in types does not
// search this namespace.
inline QJsonValue toValue(const QString& value) {
    return value;
}
inline QJsonValue toValue(double value) {
    return value;
}
// Kept apart from double so that integers above 2^53 stay exact.
inline QJsonValue toValue(qint64 value) {
    return value;
}
inline QJsonValue toValue(int value) {
    return value;
}
inline QJsonValue toValue(bool value) {
    return value;
}
template <class T>
requires requires(const T& record) {
    record.toJson();
}
QJsonValue toValue(const T& record) {
    return record.toJson();
}
template <class T>
QJsonValue toValue(const QList<T>& list) {
    QJsonArray array;
    for (const T& element : list)
        array.append(toValue(element));
    return array;
}
template <class T>
QJsonValue toValue(const QMap<QString, T>& map) {
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), toValue(it.value()));
    return object;
}

template <class T>
void put(QJsonObject& object, const QString& key, const T& value) {
    object.insert(key, toValue(value));
}

template <class T>
void putIfPresent(QJsonObject& object, const QString& key, const std::optional<T>& value) {
    if (value)
        object.insert(key, toValue(*value));
}

} // namespace JsonFields

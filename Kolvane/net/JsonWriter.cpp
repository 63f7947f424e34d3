/*
 * Turns a QJsonValue into compact JSON text. encode first walks the whole tree with requireFinite,
 * which throws on a NaN or infinity at any depth, and then serialises; tryEncode turns that throw
 * into nullopt.
 */
#include "net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

void JsonWriter::requireFinite(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double:
        if (!std::isfinite(value.toDouble()))
            throw EncodingError(
                QStringLiteral("Unable to encode %1 directly in JSON.").arg(value.toDouble()));
        break;
    case QJsonValue::Array:
        for (const QJsonValue& element : value.toArray())
            requireFinite(element);
        break;
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            requireFinite(it.value());
        break;
    }
    // Strings, booleans and null hold no number, so there is nothing to test.
    default:
        break;
    }
}

QByteArray JsonWriter::encode(const QJsonValue& value) {
    requireFinite(value);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: write it as the only element of a list and take the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The number 5 becomes "[5]", three bytes, and mid(1, 1) gives back "5"; this relies on
    // Compact putting no space or newline inside the brackets.
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QByteArray> JsonWriter::tryEncode(const QJsonValue& value) {
    try {
        return encode(value);
    } catch (const EncodingError&) {
        return std::nullopt;
    }
}

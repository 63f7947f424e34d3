#pragma once

#include "net/DecodingError.h"

#include <QByteArray>
#include <QJsonValue>

// Compact JSON text from a value, any value at the top included. Unlike
// QJsonDocument, a number that is not finite is an error (EncodingError)
// rather than a silent null.
namespace JsonWriter {

QByteArray encode(const QJsonValue& value);

// Throws EncodingError when any number inside `value` is not finite.
void requireFinite(const QJsonValue& value);

// The same, with the failure turned into an absent result.
std::optional<QByteArray> tryEncode(const QJsonValue& value);

} // namespace JsonWriter

/*
 * Parses JSON bytes into a tree and reads typed values out of it, with errors that name the place
 * of the failure. parse() makes the root reader; member() and elements() make child readers that
 * point back to the reader they came from, and the scalar methods check the JSON type before
 * converting. Nothing is computed for the path until a failure calls codingPath(), which climbs
 * those pointers, so each parent must still be alive and in place at that moment.
 */
#include "net/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>

namespace {

QString jsonTypeName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("a dictionary");
    }
    return QStringLiteral("an unknown value");
}

// The bytes with every U+FEFF inside a string written as its escape.
// QJsonDocument takes one at the start of a string for a byte order mark and
// drops it; as an escape it reads as the character the sender wrote. Bytes
// outside the strings stay as they are.
QByteArray withByteOrderMarksEscaped(const QByteArray& bytes) {
    constexpr QByteArrayView mark("\xEF\xBB\xBF");
    if (!bytes.contains(mark))
        return bytes;
    QByteArray out;
    // The mark takes three bytes and its escape six, so each one adds at most three.
    out.reserve(bytes.size() + bytes.count(mark) * 3);
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString && c == '\\' && i + 1 < bytes.size()) {
            out.append(c).append(bytes[++i]);
            continue;
        }
        if (c == '"')
            inString = !inString;
        if (inString && QByteArrayView(bytes).sliced(i).startsWith(mark)) {
            out.append("\\ufeff");
            // Skips two of the mark's three bytes; the loop's own increment skips the third.
            i += mark.size() - 1;
            continue;
        }
        out.append(c);
    }
    return out;
}

} // namespace

JsonReader::JsonReader(QJsonValue value, CodingPath path)
    : m_value(std::move(value))
    , m_basePath(std::move(path)) {}

// Leaves m_basePath empty: a child's path comes from its parent chain, and only the root's base
// path is used.
JsonReader::JsonReader(QJsonValue value, const JsonReader* parent, QString key, qsizetype index)
    : m_value(std::move(value))
    , m_parent(parent)
    , m_key(std::move(key))
    , m_index(index) {}

JsonReader JsonReader::parse(const QByteArray& sent) {
    const QByteArray bytes = withByteOrderMarksEscaped(sent);
    // An object or a list parses as it is. QJsonDocument accepts nothing
    // else at the top, so any other text is wrapped in a list, which lets a
    // lone scalar through; the size check keeps "1,2" from passing as one
    // document.
    qsizetype first = 0;
    while (first < bytes.size() && (bytes[first] == ' ' || bytes[first] == '\t' ||
                                    bytes[first] == '\n' || bytes[first] == '\r'))
        ++first;
    // Looks past leading whitespace only to choose the way of parsing; the bytes themselves are
    // handed on whole.
    const bool container = first < bytes.size() && (bytes[first] == '{' || bytes[first] == '[');
    QJsonParseError error{};
    QJsonDocument document;
    if (container) {
        document = QJsonDocument::fromJson(bytes, &error);
        if (error.error == QJsonParseError::NoError)
            return JsonReader(document.isObject() ? QJsonValue(document.object())
                                                  : QJsonValue(document.array()));
    } else {
        QByteArray wrapped;
        wrapped.reserve(bytes.size() + 2);
        wrapped.append('[').append(bytes).append(']');
        document = QJsonDocument::fromJson(wrapped, &error);
        if (error.error == QJsonParseError::NoError && document.isArray() &&
            document.array().size() == 1)
            return JsonReader(document.array().at(0));
    }
    // Empty input is wrapped to "[]", which parses well but holds no element. There is then no
    // parser error to quote, hence the second wording.
    const QString reason = error.error != QJsonParseError::NoError
                               ? error.errorString()
                               : QStringLiteral("not a single JSON value");
    throw DecodingError::dataCorrupted(
        {}, QStringLiteral("The given data was not valid JSON (%1).").arg(reason));
}

// Climbs the parent chain twice, first to count the steps and find the root, then to fill the path
// from its end. For the name of foods[2] under an empty base path the depth is 3: "name" goes to
// slot 2, the index 2 to slot 1 and "foods" to slot 0.
CodingPath JsonReader::codingPath() const {
    qsizetype depth = 0;
    const JsonReader* root = this;
    for (; root->m_parent; root = root->m_parent)
        ++depth;
    CodingPath path = root->m_basePath;
    path.resize(path.size() + depth);
    qsizetype at = path.size();
    for (const JsonReader* step = this; step->m_parent; step = step->m_parent)
        path[--at] =
            step->m_index >= 0 ? CodingKey::index(step->m_index) : CodingKey::member(step->m_key);
    return path;
}

// Does not throw for a value that is no object, and counts a member that is null as present.
bool JsonReader::contains(const QString& key) const {
    return m_value.isObject() && m_value.toObject().contains(key);
}

// Returns a null member as a reader, not as nothing. member() relies on this to tell a missing key
// from a null value, and memberIfPresent() then folds the two together.
std::optional<JsonReader> JsonReader::find(const QString& key) const {
    if (!m_value.isObject())
        failTypeMismatch(QStringLiteral("Dictionary"));
    const QJsonObject object = m_value.toObject();
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return std::nullopt;
    return JsonReader(it.value(), this, key, -1);
}

// Never throws: on Probe::other the callers go on to the reader path, which raises the error with
// its full path. `text` is written only when the result is Probe::text.
JsonReader::Probe JsonReader::probeText(const QString& key, QString& text) const {
    if (!m_value.isObject())
        return Probe::other;
    const QJsonObject object = m_value.toObject();
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return Probe::absentOrNull;
    // A reference into the local object, which must stay alive while it is in use.
    const QJsonValueConstRef value = *it;
    if (value.isString()) {
        text = value.toString();
        return Probe::text;
    }
    return value.isNull() ? Probe::absentOrNull : Probe::other;
}

JsonReader JsonReader::member(const QString& key) const {
    std::optional<JsonReader> child = find(key);
    if (!child)
        throw DecodingError::keyNotFound(
            key, codingPath(), QStringLiteral("No value associated with key \"%1\".").arg(key));
    return std::move(*child);
}

std::optional<JsonReader> JsonReader::memberIfPresent(const QString& key) const {
    std::optional<JsonReader> child = find(key);
    if (child && child->isNull())
        return std::nullopt;
    return child;
}

QList<JsonReader> JsonReader::elements() const {
    if (!m_value.isArray())
        failTypeMismatch(QStringLiteral("Array"));
    const QJsonArray array = m_value.toArray();
    QList<JsonReader> result;
    result.reserve(array.size());
    // Each element keeps its position, which becomes its step in the path, and a pointer to this
    // reader.
    for (qsizetype i = 0; i < array.size(); ++i)
        result.append(JsonReader(array.at(i), this, QString(), i));
    return result;
}

QStringList JsonReader::keys() const {
    if (!m_value.isObject())
        failTypeMismatch(QStringLiteral("Dictionary"));
    return m_value.toObject().keys();
}

// Strict, as are the readers below: the number 1 or the text "true" is a type mismatch, not a
// boolean.
bool JsonReader::toBool() const {
    if (!m_value.isBool())
        failTypeMismatch(QStringLiteral("Bool"));
    return m_value.toBool();
}

double JsonReader::toDouble() const {
    // Qt reports whole numbers as this type too, so a JSON 2 reads as 2.0.
    if (!m_value.isDouble())
        failTypeMismatch(QStringLiteral("Double"));
    return m_value.toDouble();
}

qint64 JsonReader::toInt64() const {
    if (!m_value.isDouble())
        failTypeMismatch(QStringLiteral("Int64"));
    // Integers written as whole floats (2.0) read back as integers; a fraction
    // or a value beyond 64 bits does not fit.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    // The sentinel comes back when there is no exact 64-bit form. 2.0 returns 2 here, while 2.5
    // goes on and fails below because its truncation is 2.
    const qint64 exact = m_value.toInteger(sentinel);
    if (exact != sentinel)
        return exact;
    const double number = m_value.toDouble();
    // Both bounds lie inside the 64-bit range, because casting a double beyond it is undefined
    // behaviour.
    if (std::isfinite(number) && number == std::trunc(number) && number >= -9.2233720368547e18 &&
        number <= 9.2233720368547e18)
        return static_cast<qint64>(number);
    failCorrupted(QStringLiteral("Parsed JSON number <%1> does not fit in Int64.").arg(number));
}

int JsonReader::toInt() const {
    // Checked here although toInt64() checks it too, so that the error names Int as the expected
    // type.
    if (!m_value.isDouble())
        failTypeMismatch(QStringLiteral("Int"));
    const qint64 value = toInt64();
    // With a 32-bit int, 3000000000 gets through toInt64() but fails here instead of wrapping to a
    // negative number.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        failCorrupted(QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(value));
    return static_cast<int>(value);
}

QString JsonReader::toString() const {
    if (!m_value.isString())
        failTypeMismatch(QStringLiteral("String"));
    return m_value.toString();
}

QDateTime JsonReader::toDateTime() const {
    if (!m_value.isString())
        failTypeMismatch(QStringLiteral("Date"));
    // The pattern insists on a time and a zone, because Qt's ISO parser also accepts a bare date
    // and takes a text without a zone as local time. It is static so that it is compiled once.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:?\d{2})$)"));
    const QString text = m_value.toString();
    QDateTime date;
    // The pattern checks only the shape. Month 13 matches it but gives an invalid date, and a text
    // that does not match leaves the date invalid as well, so both fail at the check below.
    if (pattern.match(text).hasMatch())
        date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        failCorrupted(QStringLiteral("Expected date string to be ISO8601-formatted."));
    // Offsets are folded into UTC: 10:00:00+02:00 comes out as 08:00:00.
    return date.toUTC();
}

// The path is put together here, at the moment of failure, so reads that succeed do not pay for
// it.
void JsonReader::failTypeMismatch(const QString& expectedType) const {
    throw DecodingError::typeMismatch(expectedType, codingPath(),
                                      QStringLiteral("Expected to decode %1 but found %2 instead.")
                                          .arg(expectedType, jsonTypeName(m_value)));
}

void JsonReader::failCorrupted(const QString& description) const {
    throw DecodingError::dataCorrupted(codingPath(), description);
}

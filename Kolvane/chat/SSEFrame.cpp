/*
 * Turns the JSON payload of one stream event into an SSEFrame, by two readers that must agree.
 * fromFlatObject scans the bytes of a flat object of strings and returns nothing whenever it meets
 * something else; fromJson goes through JsonReader, takes values of any shape and throws on
 * faults. Both match "type" against the one table in frameTypes and then fill the fields in a
 * switch over the kind. A new key, default or kind therefore has to go into both switches, or the
 * same payload would read differently depending on the path.
 */
#include "chat/SSEFrame.h"

#include <QUuid>

#include <array>
#include <utility>

namespace {

// Maps the type names to kinds by exact match. A name not listed leaves the frame at
// Kind::unknown.
const std::array<std::pair<QLatin1StringView, SSEFrame::Kind>, 17>& frameTypes() {
    using K = SSEFrame::Kind;
    // The size must equal the number of entries. A spare one would be zero-initialized to an empty
    // name with Kind::start, and an empty "type" would then read as a start frame.
    static const std::array<std::pair<QLatin1StringView, SSEFrame::Kind>, 17> table{{
        {QLatin1StringView("start"), K::start},
        {QLatin1StringView("start-step"), K::startStep},
        {QLatin1StringView("text-start"), K::textStart},
        {QLatin1StringView("text-delta"), K::textDelta},
        {QLatin1StringView("text-end"), K::textEnd},
        {QLatin1StringView("reasoning-start"), K::reasoningStart},
        {QLatin1StringView("reasoning-delta"), K::reasoningDelta},
        {QLatin1StringView("reasoning-end"), K::reasoningEnd},
        {QLatin1StringView("tool-input-start"), K::toolInputStart},
        {QLatin1StringView("tool-input-delta"), K::toolInputDelta},
        {QLatin1StringView("tool-input-available"), K::toolInputAvailable},
        {QLatin1StringView("tool-output-available"), K::toolOutputAvailable},
        {QLatin1StringView("tool-output-error"), K::toolOutputError},
        // The writer refused the call's input: the call never runs.
        {QLatin1StringView("tool-input-error"), K::toolInputError},
        {QLatin1StringView("finish-step"), K::finishStep},
        {QLatin1StringView("finish"), K::finish},
        {QLatin1StringView("error"), K::error},
    }};
    return table;
}

// Gives 36 characters without braces, in capitals. Each call gives a new id, so reading the same
// start payload twice without a "messageId" gives two unequal frames.
QString newUpperUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

SSEFrame SSEFrame::start(QString messageId) {
    SSEFrame frame;
    frame.kind = Kind::start;
    frame.messageId = std::move(messageId);
    return frame;
}

SSEFrame SSEFrame::textDeltaFrame(QString id, QString delta) {
    SSEFrame frame;
    frame.kind = Kind::textDelta;
    frame.id = std::move(id);
    frame.delta = std::move(delta);
    return frame;
}

// Sets the kind alone, even for a kind that normally has a payload; the fields then stay at their
// defaults.
SSEFrame SSEFrame::ofKind(Kind kind) {
    SSEFrame frame;
    frame.kind = kind;
    return frame;
}

// The type is read first because it decides which other keys matter; keys the kind does not use
// are ignored. A payload that is not an object gives an empty one here, so the lookup of "type"
// misses and the reader reports it.
SSEFrame SSEFrame::fromJson(const JsonReader& json) {
    // Every frame is read here, so the usual case looks its keys up on one
    // object; anything unusual (a missing key, another type) goes through the
    // reader, which reports it with its exact path.
    const QJsonObject object = json.value().toObject();
    const auto text = [&](const QString& key) -> std::optional<QString> {
        const auto it = object.constFind(key);
        if (it != object.constEnd() && (*it).isString())
            return (*it).toString();
        return std::nullopt;
    };
    // The reader is asked only when the quick lookup fails, and throws if it cannot supply a
    // string either.
    const auto required = [&](const QString& key) {
        if (auto value = text(key))
            return std::move(*value);
        return json.read<QString>(key);
    };
    // A text that is present wins over the fallback even when it is empty.
    const auto optionalText = [&](const QString& key, const QString& fallback) {
        if (auto value = text(key))
            return std::move(*value);
        return json.readOr<QString>(key, fallback);
    };
    const auto optionalValue = [&json](const QString& key) {
        return json.readOr<JSONValue>(key, JSONValue::null());
    };

    const QString type = required(QStringLiteral("type"));
    SSEFrame frame;
    frame.kind = Kind::unknown;
    for (const auto& [name, kind] : frameTypes()) {
        if (type == name) {
            frame.kind = kind;
            break;
        }
    }

    // Lists each kind and has no default branch, so a compiler that checks enum switches can point
    // out a kind added later. The switch in fromFlatObject is built the same way.
    switch (frame.kind) {
    case Kind::start:
        if (auto messageId = json.readIfPresent<QString>(QStringLiteral("messageId")))
            frame.messageId = std::move(*messageId);
        else
            frame.messageId = newUpperUuid();
        break;
    case Kind::textStart:
    case Kind::textEnd:
    case Kind::reasoningStart:
    case Kind::reasoningEnd:
        frame.id = required(QStringLiteral("id"));
        break;
    case Kind::textDelta:
    case Kind::reasoningDelta:
        frame.id = required(QStringLiteral("id"));
        frame.delta = required(QStringLiteral("delta"));
        break;
    case Kind::toolInputStart:
        frame.callId = required(QStringLiteral("toolCallId"));
        frame.name = required(QStringLiteral("toolName"));
        break;
    case Kind::toolInputDelta:
        frame.callId = required(QStringLiteral("toolCallId"));
        frame.inputTextDelta = optionalText(QStringLiteral("inputTextDelta"), QString());
        break;
    case Kind::toolInputAvailable:
        frame.callId = required(QStringLiteral("toolCallId"));
        frame.name = required(QStringLiteral("toolName"));
        frame.input = optionalValue(QStringLiteral("input"));
        break;
    case Kind::toolOutputAvailable:
        frame.callId = required(QStringLiteral("toolCallId"));
        frame.output = optionalValue(QStringLiteral("output"));
        break;
    case Kind::toolOutputError:
        frame.callId = required(QStringLiteral("toolCallId"));
        frame.errorText = optionalText(QStringLiteral("errorText"), QStringLiteral("Tool error"));
        break;
    case Kind::toolInputError:
        frame.callId = required(QStringLiteral("toolCallId"));
        // A refused call may come without a tool name; only its call id is required.
        frame.name = optionalText(QStringLiteral("toolName"), QString());
        frame.errorText = optionalText(QStringLiteral("errorText"), QStringLiteral("Tool error"));
        break;
    case Kind::error:
        frame.errorText = optionalText(QStringLiteral("errorText"), QStringLiteral("Stream error"));
        break;
    case Kind::unknown:
        // Kept for this kind alone, since for the others the kind already tells the type.
        frame.type = type;
        break;
    case Kind::startStep:
    case Kind::finishStep:
    case Kind::finish:
        break;
    }
    return frame;
}

namespace {

// JSON allows just these four characters between its tokens. std::isspace would also accept a
// vertical tab or form feed.
bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits at `at`, or -1.
int hexQuad(const char* data, qsizetype size, qsizetype at) {
    // Checked before any byte is read. Digits that end exactly at the end of the data still pass:
    // with a size of 10 and `at` 6, bytes 6 to 9 are read.
    if (at + 4 > size)
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const int digit = hexDigit(data[i]);
        if (digit < 0)
            return -1;
        // Four digits give at most 0xFFFF, so a result never collides with -1. For "00e9" the
        // value goes 0, 0, 14, 233.
        value = value * 16 + digit;
    }
    return value;
}

// The UTF-8 bytes of part of a JSON string, as text. QString::fromUtf8 takes
// a U+FEFF at the start of its input for a byte order mark and drops it; in
// a string it is a character the sender wrote, and stays.
void appendUtf8(QString& text, const char* data, qsizetype size) {
    if (size >= 3 && data[0] == '\xEF' && data[1] == '\xBB' && data[2] == '\xBF') {
        text.append(QChar(u'\uFEFF'));
        data += 3;
        size -= 3;
    }
    text.append(QString::fromUtf8(data, size));
}

// A flat object's member: the key's raw bytes (keys with escapes are left to
// the full reader) and the value's text.
struct FlatMember {
    // Points into the payload, so it is valid only while those bytes live.
    QByteArrayView key;
    QString value;
};

// Reads the JSON string that opens at data[at] (a quote) and moves `at` past
// it. With `text`, decodes it there; without, only takes its raw bytes into
// `raw` and refuses escapes. False when unsure.
bool readString(const char* data, qsizetype size, qsizetype& at, QString* text,
                QByteArrayView* raw) {
    // `at` moves only on success. After a false, `text` may already hold the start of the string,
    // so the caller has to drop it.
    qsizetype i = at + 1;
    qsizetype runStart = i;
    while (true) {
        if (i >= size)
            return false;
        // Unsigned on purpose: where char is signed, the bytes of non-ASCII text would be negative
        // and fail the control character test below.
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '"')
            break;
        // JSON requires control characters within a string to be escaped, so a raw one is left to
        // the full reader.
        if (c < 0x20)
            return false;
        if (c != '\\') {
            ++i;
            continue;
        }
        if (!text)
            return false;
        // Adds the plain bytes gathered since the last escape. A backslash byte never occurs
        // inside a multi-byte UTF-8 sequence, so this cut cannot split a character.
        appendUtf8(*text, data + runStart, i - runStart);
        if (i + 1 >= size)
            return false;
        const char escape = data[i + 1];
        // Passes the backslash and the letter after it; for "u", i is now at the first hex digit.
        i += 2;
        switch (escape) {
        case '"':
            text->append(u'"');
            break;
        case '\\':
            text->append(u'\\');
            break;
        case '/':
            text->append(u'/');
            break;
        case 'b':
            text->append(u'\b');
            break;
        case 'f':
            text->append(u'\f');
            break;
        case 'n':
            text->append(u'\n');
            break;
        case 'r':
            text->append(u'\r');
            break;
        case 't':
            text->append(u'\t');
            break;
        case 'u': {
            const int unit = hexQuad(data, size, i);
            if (unit < 0)
                return false;
            i += 4;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // Only a whole pair; a lone half is left to the full reader.
                if (i + 6 > size || data[i] != '\\' || data[i + 1] != 'u')
                    return false;
                // Bad digits give -1, which is below 0xDC00, so this one range test refuses them
                // too.
                const int low = hexQuad(data, size, i + 2);
                if (low < 0xDC00 || low > 0xDFFF)
                    return false;
                i += 6;
                // QString holds UTF-16, so both halves go in as they are: D83D and DE00 together
                // form U+1F600.
                text->append(QChar(char16_t(unit)));
                text->append(QChar(char16_t(low)));
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // A low half with no high half before it is no character on its own.
                return false;
            } else {
                text->append(QChar(char16_t(unit)));
            }
            break;
        }
        default:
            return false;
        }
        runStart = i;
    }
    // Adds what follows the last escape, or the whole string when it had none.
    if (text)
        appendUtf8(*text, data + runStart, i - runStart);
    if (raw)
        *raw = QByteArrayView(data + at + 1, i - at - 1);
    // i is at the closing quote. For the key in {"id" reading starts at 1 and the quote is at 4,
    // so the raw view covers 2 bytes from 2, and `at` becomes 5.
    at = i + 1;
    return true;
}

} // namespace

// Works in two steps: it first gathers all members and checks the syntax to the last byte, then
// picks those the kind needs. Returning nothing is not an error but hands the payload to fromJson.
std::optional<SSEFrame> SSEFrame::fromFlatObject(QByteArrayView utf8) {
    // The largest frame read here uses four keys, "type" included. The rest is room for extra
    // keys, which are gathered but not used; an object with more members goes to the full reader.
    constexpr int maxMembers = 8;
    const char* data = utf8.data();
    const qsizetype size = utf8.size();
    std::array<FlatMember, maxMembers> members;
    int count = 0;

    qsizetype at = 0;
    // May stop at the end of the data, so each read after it has to test `at` against the size
    // first.
    const auto skipSpace = [&] {
        while (at < size && isJsonSpace(data[at]))
            ++at;
    };
    skipSpace();
    if (at >= size || data[at] != '{')
        return std::nullopt;
    ++at;
    skipSpace();
    // An empty object passes here but has no "type", and is given up further down.
    if (at < size && data[at] == '}') {
        ++at;
    } else {
        while (true) {
            // Tests the count before members[count] is touched. This also refuses a trailing
            // comma, after which a brace stands where a quote is expected.
            if (count == maxMembers || at >= size || data[at] != '"')
                return std::nullopt;
            FlatMember& member = members[count];
            if (!readString(data, size, at, nullptr, &member.key))
                return std::nullopt;
            // With a repeated key it would be unclear which value counts, so the choice is left to
            // the full reader.
            for (int i = 0; i < count; ++i) {
                if (members[i].key == member.key)
                    return std::nullopt;
            }
            skipSpace();
            if (at >= size || data[at] != ':')
                return std::nullopt;
            ++at;
            skipSpace();
            // A number, null, object or array ends this path, even under a key the frame would not
            // use.
            if (at >= size || data[at] != '"')
                return std::nullopt;
            member.value = QString();
            if (!readString(data, size, at, &member.value, nullptr))
                return std::nullopt;
            // Raised only once both key and value are complete, so the searches below never see a
            // half-read member.
            ++count;
            skipSpace();
            if (at < size && data[at] == ',') {
                ++at;
                skipSpace();
                continue;
            }
            if (at < size && data[at] == '}') {
                ++at;
                break;
            }
            return std::nullopt;
        }
    }
    skipSpace();
    // Bytes after the closing brace mean this is not one single object.
    if (at != size)
        return std::nullopt;

    // Returns a pointer into `members` so that the callers can move the text out instead of
    // copying it.
    const auto find = [&](const char* key) -> QString* {
        for (int i = 0; i < count; ++i) {
            if (members[i].key == QByteArrayView(key))
                return &members[i].value;
        }
        return nullptr;
    };
    QString* type = find("type");
    if (!type)
        return std::nullopt;
    SSEFrame frame;
    frame.kind = Kind::unknown;
    for (const auto& [name, kind] : frameTypes()) {
        if (*type == name) {
            frame.kind = kind;
            break;
        }
    }
    // Takes a required text; false when it is missing.
    const auto take = [&](const char* key, QString& into) {
        QString* value = find(key);
        if (!value)
            return false;
        // Leaves the member's text moved from, so a key may be taken only once for a frame.
        into = std::move(*value);
        return true;
    };
    // The fallback stands in only for a missing key; an empty text is kept, as optionalText does
    // in fromJson.
    const auto takeOr = [&](const char* key, QString& into, const QString& fallback) {
        QString* value = find(key);
        into = value ? std::move(*value) : fallback;
    };
    // Has to ask for the same keys with the same fallbacks as the switch in fromJson. A missing
    // required key returns nothing here, and fromJson then throws for it.
    switch (frame.kind) {
    case Kind::start:
        if (!take("messageId", frame.messageId))
            frame.messageId = newUpperUuid();
        break;
    case Kind::textStart:
    case Kind::textEnd:
    case Kind::reasoningStart:
    case Kind::reasoningEnd:
        if (!take("id", frame.id))
            return std::nullopt;
        break;
    case Kind::textDelta:
    case Kind::reasoningDelta:
        if (!take("id", frame.id) || !take("delta", frame.delta))
            return std::nullopt;
        break;
    case Kind::toolInputStart:
        if (!take("toolCallId", frame.callId) || !take("toolName", frame.name))
            return std::nullopt;
        break;
    case Kind::toolInputDelta:
        if (!take("toolCallId", frame.callId))
            return std::nullopt;
        takeOr("inputTextDelta", frame.inputTextDelta, QString());
        break;
    case Kind::toolOutputError:
        if (!take("toolCallId", frame.callId))
            return std::nullopt;
        takeOr("errorText", frame.errorText, QStringLiteral("Tool error"));
        break;
    case Kind::toolInputError:
        if (!take("toolCallId", frame.callId))
            return std::nullopt;
        takeOr("toolName", frame.name, QString());
        takeOr("errorText", frame.errorText, QStringLiteral("Tool error"));
        break;
    case Kind::error:
        takeOr("errorText", frame.errorText, QStringLiteral("Stream error"));
        break;
    case Kind::unknown:
        // The comparison with the table is done, so the text can be moved out of its member.
        frame.type = std::move(*type);
        break;
    case Kind::startStep:
    case Kind::finishStep:
    case Kind::finish:
        break;
    // Given up even when the value is a plain text, such as an output of "ok".
    case Kind::toolInputAvailable:
    case Kind::toolOutputAvailable:
        // Their input and output are JSON values of any shape.
        return std::nullopt;
    }
    return frame;
}

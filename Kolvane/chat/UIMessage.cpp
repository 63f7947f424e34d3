/*
 * Converts chat messages and their parts to and from the stored JSON. Reading goes from a message
 * to its parts and their tool states, each choosing its branch by the "kind" string. Writing has
 * two routes: toJson builds a JSON tree, while writePartsJson streams a part list in pieces, and
 * partsToJson collects those pieces into one array. Both routes take the keys other than "text"
 * from toJsonWithoutText, so a new key belongs there and in the matching fromJson branch.
 */
#include "chat/UIMessage.h"

#include "net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

const QString kKind = QStringLiteral("kind");

// The strings must match those Part::fromJson compares with. There is no default label, so a
// compiler that warns about unhandled enumerators can point here when a kind is added; the empty
// string is for values outside the enum.
QString partKindString(UIMessage::Part::Kind kind) {
    switch (kind) {
    case UIMessage::Part::Kind::text:
        return QStringLiteral("text");
    case UIMessage::Part::Kind::tool:
        return QStringLiteral("tool");
    case UIMessage::Part::Kind::file:
        return QStringLiteral("file");
    case UIMessage::Part::Kind::reasoning:
        return QStringLiteral("reasoning");
    case UIMessage::Part::Kind::replyTo:
        return QStringLiteral("replyTo");
    }
    return {};
}

QString toolStateKindString(UIMessage::ToolState::Kind kind) {
    switch (kind) {
    case UIMessage::ToolState::Kind::pending:
        return QStringLiteral("pending");
    case UIMessage::ToolState::Kind::complete:
        return QStringLiteral("complete");
    case UIMessage::ToolState::Kind::error:
        return QStringLiteral("error");
    }
    return {};
}

// The readers end in a call to this with no return after it, hence the noreturn. A part of kind
// "video" gives "Cannot initialize Part.Kind from invalid String value video". The two-argument
// arg() fills both places in one pass, so a "%1" inside the stored text is left as it is.
[[noreturn]] void failUnknownCase(const JsonReader& json, const QString& key, const QString& text,
                                  const QString& typeName) {
    json.member(key).failCorrupted(
        QStringLiteral("Cannot initialize %1 from invalid String value %2").arg(typeName, text));
}

} // namespace

QString toString(UIMessage::Role role) {
    return role == UIMessage::Role::user ? QStringLiteral("user") : QStringLiteral("assistant");
}

// The comparison is case-sensitive: "User" gives nothing, and UIMessage::fromJson then fails the
// message.
std::optional<UIMessage::Role> uiMessageRoleFromString(const QString& text) {
    if (text == QLatin1String("user"))
        return UIMessage::Role::user;
    if (text == QLatin1String("assistant"))
        return UIMessage::Role::assistant;
    return std::nullopt;
}

UIMessage::ToolState UIMessage::ToolState::fromJson(const JsonReader& json) {
    const QString kind = json.read<QString>(kKind);
    if (kind == QLatin1String("pending"))
        return pending();
    if (kind == QLatin1String("complete"))
        return complete();
    // "text" is required for an error and not looked at for the other kinds, matching what toJson
    // writes.
    if (kind == QLatin1String("error"))
        return error(json.read<QString>(QStringLiteral("text")));
    failUnknownCase(json, kKind, kind, QStringLiteral("ToolState.Kind"));
}

QJsonObject UIMessage::ToolState::toJson() const {
    QJsonObject object{{kKind, toolStateKindString(kind)}};
    if (kind == Kind::error)
        object.insert(QStringLiteral("text"), text);
    return object;
}

UIMessage::Part UIMessage::Part::text(QString id, QString text) {
    return {TextPart{std::move(id), std::move(text)}};
}

UIMessage::Part UIMessage::Part::tool(QString callId, QString name, ToolState state,
                                      std::optional<JSONValue> input,
                                      std::optional<JSONValue> output) {
    return {ToolPart{std::move(callId), std::move(name), std::move(state), std::move(input),
                     std::move(output)}};
}

UIMessage::Part UIMessage::Part::file(QString mediaType, QString url,
                                      std::optional<QString> filename) {
    return {FilePart{std::move(mediaType), std::move(url), std::move(filename)}};
}

UIMessage::Part UIMessage::Part::reasoning(QString id, QString text, bool isStreaming) {
    return {ReasoningPart{std::move(id), std::move(text), isStreaming}};
}

UIMessage::Part UIMessage::Part::replyTo(ReplyToData reply) {
    return {std::move(reply)};
}

UIMessage::Part UIMessage::Part::fromJson(const JsonReader& json) {
    const QString kind = json.read<QString>(kKind);
    if (kind == QLatin1String("text"))
        return text(json.read<QString>(QStringLiteral("id")),
                    json.read<QString>(QStringLiteral("text")));
    if (kind == QLatin1String("tool"))
        return tool(json.read<QString>(QStringLiteral("callId")),
                    json.read<QString>(QStringLiteral("name")),
                    json.read<ToolState>(QStringLiteral("state")),
                    json.readIfPresent<JSONValue>(QStringLiteral("input")),
                    json.readIfPresent<JSONValue>(QStringLiteral("output")));
    if (kind == QLatin1String("file"))
        return file(json.read<QString>(QStringLiteral("mediaType")),
                    json.read<QString>(QStringLiteral("url")),
                    json.readIfPresent<QString>(QStringLiteral("filename")));
    // Only the id is required here: a reasoning part stored without "text" or "isStreaming" reads
    // as empty and finished.
    if (kind == QLatin1String("reasoning"))
        return reasoning(json.read<QString>(QStringLiteral("id")),
                         json.readOr<QString>(QStringLiteral("text"), QString()),
                         json.readOr<bool>(QStringLiteral("isStreaming"), false));
    if (kind == QLatin1String("replyTo"))
        return replyTo(json.read<ReplyToData>(QStringLiteral("replyTo")));
    failUnknownCase(json, kKind, kind, QStringLiteral("Part.Kind"));
}

QJsonObject UIMessage::Part::toJson() const {
    // Starts from the shared keys and adds the text of the two kinds that have one, so a tool,
    // file or reply part comes out the same from both methods.
    QJsonObject object = toJsonWithoutText();
    if (const auto* part = asText())
        object.insert(QStringLiteral("text"), part->text);
    else if (const auto* part = asReasoning())
        object.insert(QStringLiteral("text"), part->text);
    return object;
}

QJsonObject UIMessage::Part::toJsonWithoutText() const {
    // kind() is the index of the variant's alternative cast to Kind, so the alternatives must stay
    // in the enum's order: a ReasoningPart has index 3, which is Kind::reasoning. Reordering one
    // list alone would store parts under the wrong kind.
    QJsonObject object{{kKind, partKindString(kind())}};
    if (const auto* part = asText()) {
        object.insert(QStringLiteral("id"), part->id);
    } else if (const auto* part = asTool()) {
        object.insert(QStringLiteral("callId"), part->callId);
        object.insert(QStringLiteral("name"), part->name);
        object.insert(QStringLiteral("state"), part->state.toJson());
        // An unset optional leaves its key out instead of writing null, and fromJson reads these
        // keys with readIfPresent.
        if (part->input)
            object.insert(QStringLiteral("input"), part->input->toJson());
        if (part->output)
            object.insert(QStringLiteral("output"), part->output->toJson());
    } else if (const auto* part = asFile()) {
        object.insert(QStringLiteral("mediaType"), part->mediaType);
        object.insert(QStringLiteral("url"), part->url);
        if (part->filename)
            object.insert(QStringLiteral("filename"), *part->filename);
    } else if (const auto* part = asReasoning()) {
        object.insert(QStringLiteral("id"), part->id);
        object.insert(QStringLiteral("isStreaming"), part->isStreaming);
    } else if (const auto* part = asReplyTo()) {
        object.insert(QStringLiteral("replyTo"), part->toJson());
    }
    return object;
}

std::optional<ReplyToData> UIMessage::replyTo() const {
    for (const Part& part : parts) {
        if (const auto* reply = part.asReplyTo())
            return *reply;
    }
    return std::nullopt;
}

UIMessage UIMessage::fromJson(const JsonReader& json) {
    UIMessage message;
    message.id = json.read<QString>(QStringLiteral("id"));
    const QString role = json.read<QString>(QStringLiteral("role"));
    const auto parsedRole = uiMessageRoleFromString(role);
    // failUnknownCase doesn't return, so the dereference below has a value.
    if (!parsedRole)
        failUnknownCase(json, QStringLiteral("role"), role, QStringLiteral("Role"));
    message.role = *parsedRole;
    message.parts = json.read<QList<Part>>(QStringLiteral("parts"));
    return message;
}

QJsonObject UIMessage::toJson() const {
    QJsonArray array;
    for (const Part& part : parts)
        array.append(part.toJson());
    return {{QStringLiteral("id"), id},
            {QStringLiteral("role"), toString(role)},
            {QStringLiteral("parts"), array}};
}

QList<UIMessage::Part> UIMessage::partsFromJson(const QByteArray& json) {
    return JsonReader::parse(json).read<QList<Part>>();
}

namespace {

// Writes `text` as a JSON string, escaped exactly as QJsonDocument escapes
// it (the short escapes, a \u escape for the other control characters and
// for a surrogate without its pair, UTF-8 for everything else), through a small
// buffer: a long answer is never held as a JSON tree, nor copied whole on
// its way out.
void writeJsonString(const QString& text, const std::function<void(QByteArrayView)>& write) {
    constexpr qsizetype room = 4096;
    // The longest a character writes is six bytes (\uXXXX); the closing
    // quote needs one more.
    constexpr qsizetype longest = 6;
    char buffer[room];
    qsizetype used = 0;
    // Has no bounds check of its own: the flush at the top of the loop must leave enough room for
    // whatever one round writes. The cast keeps the low byte, so callers pass values already cut
    // to a byte.
    const auto put = [&buffer, &used](auto byte) { buffer[used++] = char(byte); };
    const auto hex = [](unsigned value) { return value < 10 ? '0' + value : 'a' + value - 10; };
    const auto escape = [&](char16_t unit) {
        put('\\');
        put('u');
        for (const int shift : {12, 8, 4, 0})
            put(hex(unit >> shift & 0xF));
    };
    const auto shortEscape = [&put](char letter) {
        put('\\');
        put(letter);
    };
    put('"');
    const auto* next = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = next + text.size();
    while (next != end) {
        // The limit is 4096 - 6 - 1 = 4089. With 4089 bytes used, a six-byte escape reaches 4095
        // and the closing quote fills the last byte; one byte more and the buffer is flushed
        // first.
        if (used > room - longest - 1) {
            write(QByteArrayView(buffer, used));
            used = 0;
        }
        const char16_t unit = *next++;
        // The continue statements go on with the while loop, past the encoding below; other units
        // leave the switch through default.
        switch (unit) {
        case u'"':
            shortEscape('"');
            continue;
        case u'\\':
            shortEscape('\\');
            continue;
        case u'\b':
            shortEscape('b');
            continue;
        case u'\f':
            shortEscape('f');
            continue;
        case u'\n':
            shortEscape('n');
            continue;
        case u'\r':
            shortEscape('r');
            continue;
        case u'\t':
            shortEscape('t');
            continue;
        default:
            break;
        }
        // The control characters with a short escape are already handled, so what remains below
        // 0x20 takes the long form.
        if (unit < 0x20) {
            escape(unit);
        } else if (unit < 0x80) {
            put(unit);
        } else if (unit < 0x800) {
            // Two bytes, the upper five bits and then the lower six: U+00E9 becomes C3 A9.
            put(0xC0 | unit >> 6);
            put(0x80 | (unit & 0x3F));
        } else if (!QChar::isSurrogate(unit)) {
            // Three bytes carrying four, six and six bits: U+20AC becomes E2 82 AC.
            put(0xE0 | unit >> 12);
            put(0x80 | (unit >> 6 & 0x3F));
            put(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && next != end && QChar::isLowSurrogate(*next)) {
            // Takes the second unit of the pair as well, so the loop doesn't meet it again. D83D
            // DE00 joins to U+1F600 and is written as F0 9F 98 80, four bytes and so within the
            // six allowed for a round.
            const char32_t point = QChar::surrogateToUcs4(unit, *next++);
            put(0xF0 | point >> 18);
            put(0x80 | (point >> 12 & 0x3F));
            put(0x80 | (point >> 6 & 0x3F));
            put(0x80 | (point & 0x3F));
        } else {
            escape(unit);
        }
    }
    put('"');
    // There is at least the closing quote to hand over here, even right after a flush. An empty
    // text comes out as two quotes in one piece.
    write(QByteArrayView(buffer, used));
}

} // namespace

// Counts UTF-16 units, not bytes of output: "é" adds one though it is written as two bytes, and an
// emoji outside the basic plane adds two.
qsizetype UIMessage::textSize(const QList<Part>& parts) {
    qsizetype size = 0;
    for (const Part& part : parts) {
        if (const auto* text = part.asText())
            size += text->text.size();
        else if (const auto* reasoning = part.asReasoning())
            size += reasoning->text.size();
    }
    return size;
}

QByteArray UIMessage::partsToJson(const QList<Part>& parts) {
    QByteArray out;
    // An estimate that saves reallocations, not a limit: 64 bytes for each part's keys and 64 more
    // for the list. Three parts with 1000 characters in total reserve 1000 + 64 * 4 = 1256 bytes,
    // and append grows the array if escapes or tool data need more.
    out.reserve(textSize(parts) + 64 * (parts.size() + 1));
    writePartsJson(parts, [&out](QByteArrayView piece) { out.append(piece); });
    return out;
}

void UIMessage::writePartsJson(const QList<Part>& parts,
                               const std::function<void(QByteArrayView)>& write) {
    // Text and reasoning parts write their text straight into the output;
    // "text" is the last key of either object, as QJsonDocument orders keys.
    write("[");
    // The comma goes before each part but the first, so an empty list gives "[]".
    bool first = true;
    for (const Part& part : parts) {
        if (!first)
            write(",");
        first = false;
        // Points into the part itself, so the text isn't copied; it stays null for the kinds
        // without one.
        const QString* text = nullptr;
        if (const auto* textPart = part.asText())
            text = &textPart->text;
        else if (const auto* reasoning = part.asReasoning())
            text = &reasoning->text;
        // The part's other keys are encoded before any of its bytes go out, so if that throws, the
        // pieces already written end before this part's object.
        const QByteArray head = JsonWriter::encode(part.toJsonWithoutText());
        if (!text) {
            write(head);
            continue;
        }
        // Reopens the encoded object to add one more key: {"id":"a","kind":"text"} loses its brace
        // and goes on with ,"text":"...". This needs the encoder to end its output with the brace,
        // and the comma is valid because "kind" and "id" are there already.
        write(QByteArrayView(head).chopped(1)); // without the closing brace
        write(",\"text\":");
        writeJsonString(*text, write);
        write("}");
    }
    write("]");
}

#include "chat/SSEFrame.h"

#include <QUuid>

#include <array>
#include <utility>

namespace {

const std::array<std::pair<QLatin1StringView, SSEFrame::Kind>, 16>& frameTypes() {
    using K = SSEFrame::Kind;
    static const std::array<std::pair<QLatin1StringView, SSEFrame::Kind>, 16> table{{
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
        {QLatin1StringView("finish-step"), K::finishStep},
        {QLatin1StringView("finish"), K::finish},
        {QLatin1StringView("error"), K::error},
    }};
    return table;
}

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

SSEFrame SSEFrame::ofKind(Kind kind) {
    SSEFrame frame;
    frame.kind = kind;
    return frame;
}

SSEFrame SSEFrame::fromJson(const JsonReader& json) {
    const QString type = json.read<QString>(QStringLiteral("type"));
    SSEFrame frame;
    frame.kind = Kind::unknown;
    for (const auto& [text, kind] : frameTypes()) {
        if (type == text) {
            frame.kind = kind;
            break;
        }
    }

    const auto required = [&json](const char* key) {
        return json.read<QString>(QLatin1String(key));
    };
    const auto optionalText = [&json](const char* key, const QString& fallback) {
        return json.readOr<QString>(QLatin1String(key), fallback);
    };
    const auto optionalValue = [&json](const char* key) {
        return json.readOr<JSONValue>(QLatin1String(key), JSONValue::null());
    };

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
        frame.id = required("id");
        break;
    case Kind::textDelta:
    case Kind::reasoningDelta:
        frame.id = required("id");
        frame.delta = required("delta");
        break;
    case Kind::toolInputStart:
        frame.callId = required("toolCallId");
        frame.name = required("toolName");
        break;
    case Kind::toolInputDelta:
        frame.callId = required("toolCallId");
        frame.inputTextDelta = optionalText("inputTextDelta", QString());
        break;
    case Kind::toolInputAvailable:
        frame.callId = required("toolCallId");
        frame.name = required("toolName");
        frame.input = optionalValue("input");
        break;
    case Kind::toolOutputAvailable:
        frame.callId = required("toolCallId");
        frame.output = optionalValue("output");
        break;
    case Kind::toolOutputError:
        frame.callId = required("toolCallId");
        frame.errorText = optionalText("errorText", QStringLiteral("Tool error"));
        break;
    case Kind::error:
        frame.errorText = optionalText("errorText", QStringLiteral("Stream error"));
        break;
    case Kind::unknown:
        frame.type = type;
        break;
    case Kind::startStep:
    case Kind::finishStep:
    case Kind::finish:
        break;
    }
    return frame;
}

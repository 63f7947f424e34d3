#include "chat/SSEDecoder.h"

#include <QLoggingCategory>
#include <QStringEncoder>

Q_LOGGING_CATEGORY(lcSSEDecoder, "com.kolvane.app.SSEDecoder")

namespace {

constexpr QLatin1StringView doneMarker("[DONE]");

} // namespace

SSEDecoder::LineResult SSEDecoder::decode(const QString& payload) const {
    if (payload == doneMarker)
        return LineResult::done();
    // A lone surrogate has no UTF-8 form.
    QStringEncoder encoder(QStringEncoder::Utf8);
    const QByteArray utf8 = encoder.encode(payload);
    if (encoder.hasError()) {
        qCCritical(lcSSEDecoder, "SSE payload not UTF-8: %s", qUtf8Printable(payload));
        return LineResult::malformed();
    }
    return decodeJson(utf8, payload);
}

SSEDecoder::LineResult SSEDecoder::decodeUtf8(QByteArrayView payload) const {
    if (payload == QByteArrayView(doneMarker.data(), doneMarker.size()))
        return LineResult::done();
    if (payload.isValidUtf8())
        return decodeJson(payload.toByteArray(), QString());
    const QString text = QString::fromUtf8(payload);
    return decodeJson(text.toUtf8(), text);
}

SSEDecoder::LineResult SSEDecoder::decodeJson(const QByteArray& utf8,
                                              const QString& payloadForLog) const {
    // The payload text is only built when a log line needs it.
    const auto payloadText = [&] {
        return payloadForLog.isNull() ? QString::fromUtf8(utf8) : payloadForLog;
    };
    SSEFrame frame;
    try {
        frame = JsonReader::parse(utf8).read<SSEFrame>();
    } catch (const DecodingError& error) {
        qCCritical(lcSSEDecoder, "SSE decode failed: %s — payload: %s",
                   qUtf8Printable(describeDecodingError(error)), qUtf8Printable(payloadText()));
        return LineResult::malformed();
    }
    if (frame.kind == SSEFrame::Kind::unknown) {
        qCCritical(lcSSEDecoder, "SSE unknown frame type: %s — payload: %s",
                   qUtf8Printable(frame.type), qUtf8Printable(payloadText()));
    }
    return LineResult::ofFrame(std::move(frame));
}

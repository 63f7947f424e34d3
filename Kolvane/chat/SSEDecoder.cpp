#include "chat/SSEDecoder.h"

#include <QLoggingCategory>
#include <QStringEncoder>

Q_LOGGING_CATEGORY(lcSSEDecoder, "com.kolvane.app.SSEDecoder")

namespace {

constexpr QLatin1StringView doneMarker("[DONE]");
// The most of an unknown frame type that a log line shows.
constexpr qint64 kLoggedTypeLimit = 64;

} // namespace

SSEDecoder::LineResult SSEDecoder::decode(const QString& payload) const {
    if (payload == doneMarker)
        return LineResult::done();
    // A lone surrogate has no UTF-8 form.
    QStringEncoder encoder(QStringEncoder::Utf8);
    const QByteArray utf8 = encoder.encode(payload);
    if (encoder.hasError()) {
        qCCritical(lcSSEDecoder, "SSE payload not UTF-8 (%lld characters)",
                   static_cast<long long>(payload.size()));
        return LineResult::malformed();
    }
    return decodeJson(utf8);
}

SSEDecoder::LineResult SSEDecoder::decodeUtf8(QByteArrayView payload) const {
    if (payload == QByteArrayView(doneMarker.data(), doneMarker.size()))
        return LineResult::done();
    // Valid bytes are parsed where they lie, without a copy.
    if (payload.isValidUtf8())
        return decodeJson(QByteArray::fromRawData(payload.data(), payload.size()));
    return decodeJson(QString::fromUtf8(payload).toUtf8());
}

// The frames carry the user's chat and health text: a log line names a
// frame's type and size, never what it says.
SSEDecoder::LineResult SSEDecoder::decodeJson(const QByteArray& utf8) const {
    SSEFrame frame;
    try {
        // Most frames are flat texts and read straight from their bytes;
        // the rest go through the full JSON reader.
        if (std::optional<SSEFrame> flat = SSEFrame::fromFlatObject(utf8))
            frame = std::move(*flat);
        else
            frame = JsonReader::parse(utf8).read<SSEFrame>();
    } catch (const DecodingError& error) {
        qCCritical(lcSSEDecoder, "SSE decode failed: %s — payload: %lld bytes",
                   qUtf8Printable(describeDecodingError(error)),
                   static_cast<long long>(utf8.size()));
        return LineResult::malformed();
    }
    if (frame.kind == SSEFrame::Kind::unknown) {
        // The type is the backend's own word; kept short all the same.
        qCCritical(lcSSEDecoder, "SSE unknown frame type: %s — payload: %lld bytes",
                   qUtf8Printable(textPreview(frame.type, kLoggedTypeLimit)),
                   static_cast<long long>(utf8.size()));
    }
    return LineResult::ofFrame(std::move(frame));
}

// Feeds arbitrary bytes through the chat stream reader in arbitrary pieces:
// the line splitter, the "data:" payloads, the frame decoder and the mapping
// to events must neither crash nor lose track of the stream. The same bytes,
// taken as one payload, must read alike through the shortcut for flat frames
// and through the full JSON reader.
#include "chat/ChatStreamReader.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    if (size == 0)
        return 0;
    // The first byte picks the chunk size, so that line breaks fall at every
    // kind of piece boundary.
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArrayView body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const SSEDecoder decoder;
    ChatStreamReader reader(decoder);
    QList<UIStreamEvent> events;
    for (qsizetype offset = 0; offset < body.size(); offset += chunk) {
        if (!reader.feed(body.sliced(offset, std::min(chunk, body.size() - offset)), events))
            break;
    }
    reader.finish(events);

    // The shortcut for flat frames must read what the full reader reads.
    if (body.isValidUtf8()) {
        if (const std::optional<SSEFrame> flat = SSEFrame::fromFlatObject(body)) {
            try {
                const JsonReader json = JsonReader::parse(body.toByteArray());
                SSEFrame full = json.read<SSEFrame>();
                // A start without an id gets a fresh one on either road.
                if (full.kind == SSEFrame::Kind::start &&
                    !json.contains(QStringLiteral("messageId")))
                    full.messageId = flat->messageId;
                if (!(*flat == full))
                    __builtin_trap();
            } catch (const DecodingError&) {
                __builtin_trap(); // the shortcut took what is no frame
            }
        }
    }

    for (const UIStreamEvent& event : events) {
        // Every event but a stream failure belongs to the started message.
        if (event.kind != UIStreamEvent::Kind::streamFailed &&
            event.kind != UIStreamEvent::Kind::assistantMessageStarted &&
            !reader.currentMessageId())
            __builtin_trap();
    }
    return 0;
}

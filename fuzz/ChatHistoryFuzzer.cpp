// Decodes arbitrary bytes as the two chat history answers and converts what
// decodes into chat messages, which must then survive their stored form.
#include "chat/HistoryMessage.h"
#include "chat/HistoryThread.h"
#include "chat/UIMessage.h"
#include "net/JsonWriter.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    try {
        const auto list = JsonReader::parse(bytes).read<HistoryMessageList>();
        for (const HistoryMessage& message : list.messages) {
            const UIMessage converted = message.toUIMessage();
            // A JSON null tool input is stored as null and read back as no
            // input, so the stored form settles after one round.
            try {
                const UIMessage once =
                    JsonReader::parse(JsonWriter::encode(converted.toJson())).read<UIMessage>();
                const UIMessage twice =
                    JsonReader::parse(JsonWriter::encode(once.toJson())).read<UIMessage>();
                if (!(once == twice))
                    __builtin_trap();
            } catch (const EncodingError&) {
            }
        }
    } catch (const DecodingError&) {
    }

    try {
        const auto threads = JsonReader::parse(bytes).read<HistoryThreadList>();
        for (const HistoryThread& thread : threads.threads) {
            const auto stored = JsonWriter::tryEncode(thread.toJson());
            if (stored && !(JsonReader::parse(*stored).read<HistoryThread>() == thread))
                __builtin_trap();
        }
    } catch (const DecodingError&) {
    }
    return 0;
}

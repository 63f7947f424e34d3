#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

namespace localbackend {

class VoiceService;

// The realtime transcription service's stand-in: a websocket server on
// 127.0.0.1, on a thread of its own. It takes a connection only with a secret
// the backend minted (in the second subprotocol, after the 24-character key
// prefix), once: the secret is used up and the session is the minting
// account's. Frames and messages larger than maxMessageBytes end the
// connection (close code 1009) instead of being gathered. It sends one word of the phrase as a
// partial transcript for each second of audio appended, and on commit confirms it and sends the
// whole phrase as the completed transcript. With `fails`, the first append is answered with an
// error event instead.
class RealtimePeer {
public:
    static constexpr int keyPrefixLength = 24;
    static constexpr int sampleRate = 24000;
    // The app appends audio in short chunks (a tenth of a second of 24 kHz
    // 16-bit audio is some 6 KB as base64): a megabyte is far more than any
    // message it sends.
    static constexpr qint64 maxMessageBytes = 1024 * 1024;

    RealtimePeer(VoiceService& voice, bool fails);
    ~RealtimePeer();

    // Listens on 127.0.0.1:`port` (0: any free port); gives the port.
    // Throws std::runtime_error.
    int start(int port);
    void stop();
    int port() const { return m_port; }

private:
    class Worker;
    VoiceService& m_voice;
    bool m_fails;
    QThread m_thread;
    Worker* m_worker = nullptr;
    int m_port = 0;
};

} // namespace localbackend

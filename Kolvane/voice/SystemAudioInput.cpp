/*
 * Passes capture on to a microphone that the media plug-in makes on first need, turning the
 * failure text its start() returns into a VoiceError.
 */
#include "voice/SystemAudioInput.h"

#include "voice/VoiceError.h"

SystemAudioInput::SystemAudioInput(MediaPlugin& plugin)
    : m_plugin(plugin) {}

// The plug-in's microphone stops a capture that still runs.
SystemAudioInput::~SystemAudioInput() = default;

MicrophoneBridge* SystemAudioInput::microphone() const {
    if (!m_asked) {
        // Set before the bridge is asked, so a plug-in that gave no microphone is not tried again:
        // the null answer stays for this object's lifetime.
        m_asked = true;
        if (MediaBridging* bridge = m_plugin.bridge())
            m_microphone = bridge->makeMicrophone();
    }
    return m_microphone.get();
}

bool SystemAudioInput::hasDevice() const {
    const MicrophoneBridge* input = microphone();
    return input && input->hasDevice();
}

AudioFormat SystemAudioInput::start(Sink sink) {
    MicrophoneBridge* input = microphone();
    if (!input)
        throw VoiceError::recorderStartFailed(QStringLiteral("no microphone"));
    MicrophoneBridge::Format format;
    const QString failure = input->start(std::move(sink), format);
    if (!failure.isEmpty())
        throw VoiceError::recorderStartFailed(failure);
    return {format.sampleRate, format.channels,
            format.float32 ? AudioFormat::Sample::float32 : AudioFormat::Sample::int16};
}

void SystemAudioInput::stop() {
    // Reads the member, not microphone(), so that a stop before any start does not load the
    // plug-in.
    if (m_microphone)
        m_microphone->stop();
}

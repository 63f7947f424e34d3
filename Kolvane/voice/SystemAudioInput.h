#pragma once

#include "platform/MediaPlugin.h"
#include "voice/AudioInput.h"

#include <memory>

// The system's default microphone, which the media plug-in captures from.
// Making one loads nothing: the plug-in is loaded on the first hasDevice() or
// start(). Without the plug-in there is no microphone: hasDevice() is false
// and start() throws. GUI thread only.
class SystemAudioInput final : public AudioInput {
public:
    // `plugin` must outlive the input.
    explicit SystemAudioInput(MediaPlugin& plugin = MediaPlugin::shared());
    ~SystemAudioInput() override;

    bool hasDevice() const override;
    AudioFormat start(Sink sink) override;
    void stop() override;

private:
    // The plug-in's microphone, made on the first call; null without it.
    MicrophoneBridge* microphone() const;

    MediaPlugin& m_plugin;
    mutable bool m_asked = false;
    mutable std::unique_ptr<MicrophoneBridge> m_microphone;
};

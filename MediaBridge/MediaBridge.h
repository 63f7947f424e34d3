#pragma once

#include "platform/MediaBridging.h"

#include <QObject>

// The plug-in's one object, created by the app with its plain constructor:
// it makes the system's microphone and camera through Qt Multimedia.
class MediaBridge : public QObject, public MediaBridging {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MediaBridging_iid FILE "MediaBridge.json")
    Q_INTERFACES(MediaBridging)

public:
    MediaBridge();
    ~MediaBridge() override;

    std::unique_ptr<MicrophoneBridge> makeMicrophone() override;
    std::unique_ptr<CameraBridge> makeCamera(CameraBridge::Events events) override;
};

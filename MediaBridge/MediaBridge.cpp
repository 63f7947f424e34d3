/*
 * Hands the app new Qt Multimedia microphone and camera objects and keeps no pointer to them, so
 * the caller owns each one.
 */
#include "MediaBridge.h"

#include "QtCamera.h"
#include "QtMicrophone.h"

MediaBridge::MediaBridge() = default;

MediaBridge::~MediaBridge() = default;

std::unique_ptr<MicrophoneBridge> MediaBridge::makeMicrophone() {
    return std::make_unique<QtMicrophone>();
}

std::unique_ptr<CameraBridge> MediaBridge::makeCamera(CameraBridge::Events events) {
    return std::make_unique<QtCamera>(std::move(events));
}

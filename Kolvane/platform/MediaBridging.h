#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

// The system's default microphone, inside the media plug-in.
class MicrophoneBridge {
public:
    // Interleaved PCM, as the sink receives it.
    struct Format {
        int sampleRate = 0;
        int channels = 0;
        bool float32 = false; // 32-bit float samples, else 16-bit integers
    };
    using Sink = std::function<void(const QByteArray& interleaved)>;

    // Stops a capture that still runs.
    virtual ~MicrophoneBridge() = default;
    // Whether the system lists an audio input.
    virtual bool hasDevice() const = 0;
    // Starts capturing: `sink` gets whole frames on a thread of the
    // microphone's own, in capture order, until stop() returns. Returns why
    // nothing could be captured, or an empty text with `format` filled. One
    // capture at a time; a start stops the one before.
    virtual QString start(Sink sink, Format& format) = 0;
    virtual void stop() = 0;
};

// The system's default camera, inside the media plug-in.
class CameraBridge {
public:
    // What the camera reports, on the GUI thread; never after its deletion.
    struct Events {
        std::function<void(const QImage& photo)> captured;
        // The camera could not be opened or could not take the photo.
        std::function<void()> failed;
    };

    virtual ~CameraBridge() = default;
    // Whether there is a camera to open.
    virtual bool available() const = 0;
    // The live picture, made once; `parent` owns it and must outlive the
    // camera, which draws into it.
    virtual QWidget* preview(QWidget* parent) = 0;
    virtual void start() = 0;
    virtual void capture() = 0;
};

// The contract between the app and its media plug-in, the one place that
// links Qt Multimedia, which the app loads at run time on the first use of
// the microphone or the camera and never links. Both sides build against this
// header alone; nothing of the app's own types crosses it. The plug-in's
// object passes qobject_cast to it only when it implements this interface id.
//
// Every entry is called on the GUI thread, and the plug-in stays loaded as
// long as anything it made lives.
class MediaBridging {
public:
    virtual ~MediaBridging() = default;

    virtual std::unique_ptr<MicrophoneBridge> makeMicrophone() = 0;
    virtual std::unique_ptr<CameraBridge> makeCamera(CameraBridge::Events events) = 0;
};

#define MediaBridging_iid "com.kolvane.app.MediaBridging/1.0"
Q_DECLARE_INTERFACE(MediaBridging, MediaBridging_iid)

#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class MediaPlugin;
class QLabel;
class QPushButton;
class QStackedLayout;

// A camera the picker shows and takes one photo with.
class CameraDevice : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Whether there is a camera to open.
    virtual bool available() const = 0;
    // The live picture, made once, shown by the picker.
    virtual QWidget* preview(QWidget* parent) = 0;
    virtual void start() = 0;
    virtual void capture() = 0;

signals:
    void captured(const QImage& photo);
    // The camera could not be opened or could not take the photo.
    void failed();
};

// The system's default camera, which the media plug-in shows and captures
// with; loads the plug-in if nothing has yet. Without the plug-in there is no
// camera (not available). The app's, from the default plugins folder, and
// one over a plug-in of the caller's, which must outlive the camera.
std::unique_ptr<CameraDevice> makeSystemCamera();
std::unique_ptr<CameraDevice> makeSystemCamera(MediaPlugin& plugin);

// Takes one photo with the camera and hands it, or the fact that there is
// none, back to its presenter: exactly one of the two callbacks runs, once,
// with the callbacks given when the picker was made. Without a camera, or
// when the camera fails, it asks for one image file instead. It fills its
// presenter's window; a photo or a cancel closes it.
class CameraPicker : public QDialog {
    Q_OBJECT

public:
    struct Fields {
        std::function<void(const QImage&)> onCapture;
        std::function<void()> onCancel;
    };
    // Asks for one image file; `done` gets the image, or a null image when
    // nothing usable was chosen.
    using PickFile = std::function<void(QWidget* parent, std::function<void(const QImage&)> done)>;
    struct Devices {
        // None: the system camera.
        std::function<std::unique_ptr<CameraDevice>()> camera;
        // None: a file dialog.
        PickFile pickFile;
    };

    explicit CameraPicker(Fields fields, QWidget* parent = nullptr);
    CameraPicker(Fields fields, Devices devices, QWidget* parent);
    ~CameraPicker() override;

    // What the picker came back with: a photo calls onCapture, anything else
    // (nothing, a null image) onCancel. Only the first result counts.
    void finishWith(const QImage& photo);
    // Whether the picker fell back to a file, with no camera to show.
    bool usesFile() const { return m_usesFile; }
    QPushButton* shutterButton() const { return m_shutter; }

    // A file dialog for one image, decoded with its orientation applied.
    static void pickImageFile(QWidget* parent, std::function<void(const QImage&)> done);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fallBackToFile();

    Fields m_fields;
    Devices m_devices;
    std::unique_ptr<CameraDevice> m_camera;
    QStackedLayout* m_pages;
    QLabel* m_message;
    QPushButton* m_shutter;
    bool m_done = false;
    bool m_usesFile = false;
    bool m_fileAsked = false;
};

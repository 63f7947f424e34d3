#pragma once

#include <QDialog>
#include <QImage>

#include <functional>

// Takes one photo with a camera and hands it, or the fact that there is
// none, back to its presenter: exactly one of the two callbacks runs. The
// desktop build has no camera capture, so the picker says so and offers
// Cancel. It never closes its presenter's flow itself beyond its own dialog.
class CameraPicker : public QDialog {
    Q_OBJECT

public:
    struct Fields {
        std::function<void(const QImage&)> onCapture;
        std::function<void()> onCancel;
    };

    explicit CameraPicker(Fields fields, QWidget* parent = nullptr);

    // What the picker came back with: a photo calls onCapture, anything else
    // (nothing, a null image) onCancel. Only the first result counts.
    void finishWith(const QImage& photo);

private:
    Fields m_fields;
    bool m_done = false;
};

/*
 * Gets one photo from a camera device or, failing that, from a file chooser, and reports it
 * through the capture or cancel callback. The constructor decides whether the camera is usable,
 * and showing the dialog starts the camera or opens the chooser. A camera failure or an empty
 * photo later leads to the same chooser. Every outcome passes through one function that lets only
 * the first result count, so closing after a photo does not report a cancel as well.
 */
#include "ui/CameraPicker.h"

#include "platform/MediaPlugin.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The plug-in's camera behind the picker's device; none without the plug-in.
class SystemCamera : public CameraDevice {
public:
    // Without a bridge m_camera stays null: the device then reports itself unavailable, its
    // preview is a blank widget and starting it does nothing.
    explicit SystemCamera(MediaPlugin& plugin) {
        MediaBridging* bridge = plugin.bridge();
        if (!bridge)
            return;
        // Its reports end with the plug-in's camera, which this object owns.
        m_camera = bridge->makeCamera(
            {[this](const QImage& photo) { emit captured(photo); }, [this] { emit failed(); }});
    }

    bool available() const override { return m_camera && m_camera->available(); }

    QWidget* preview(QWidget* parent) override {
        return m_camera ? m_camera->preview(parent) : new QWidget(parent);
    }

    void start() override {
        if (m_camera)
            m_camera->start();
    }

    void capture() override {
        if (m_camera)
            m_camera->capture();
        else
            emit failed();
    }

private:
    std::unique_ptr<CameraBridge> m_camera;
};

} // namespace

std::unique_ptr<CameraDevice> makeSystemCamera() {
    return makeSystemCamera(MediaPlugin::shared());
}

std::unique_ptr<CameraDevice> makeSystemCamera(MediaPlugin& plugin) {
    return std::make_unique<SystemCamera>(plugin);
}

CameraPicker::CameraPicker(Fields fields, QWidget* parent)
    : CameraPicker(std::move(fields), {}, parent) {}

CameraPicker::CameraPicker(Fields fields, Devices devices, QWidget* parent)
    : QDialog(parent)
    , m_fields(std::move(fields))
    , m_devices(std::move(devices)) {
    setObjectName(QStringLiteral("CameraPicker"));
    setWindowTitle(tr("Take Photo"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    if (!m_devices.pickFile)
        m_devices.pickFile = &CameraPicker::pickImageFile;
    // Both devices are optional: an empty chooser falls back to the built-in file dialog, an empty
    // camera factory to the system camera.
    m_camera = m_devices.camera ? m_devices.camera() : makeSystemCamera();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_pages = new QStackedLayout;
    m_message = new QLabel(tr("No camera is available."), this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // The message has to be added first: it is page 0, which the fallback selects by index, and
    // the preview is page 1.
    m_pages->addWidget(m_message);
    if (m_camera && m_camera->available()) {
        m_pages->addWidget(m_camera->preview(this));
        m_pages->setCurrentIndex(1);
    }
    column->addLayout(m_pages, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 16);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(cancel);
    bar->addStretch(1);
    m_shutter = new QPushButton(tr("Take Photo"), this);
    m_shutter->setDefault(true);
    bar->addWidget(m_shutter);
    column->addLayout(bar);

    if (m_camera) {
        connect(m_shutter, &QPushButton::clicked, m_camera.get(), &CameraDevice::capture);
        connect(m_camera.get(), &CameraDevice::captured, this, [this](const QImage& photo) {
            if (photo.isNull()) {
                fallBackToFile();
                return;
            }
            // The result is delivered before the dialog closes. accept() emits finished, whose
            // handler reports an empty image; had that come first, the photo would have counted as
            // a cancel.
            finishWith(photo);
            accept();
        });
        connect(m_camera.get(), &CameraDevice::failed, this, &CameraPicker::fallBackToFile);
    }
    if (!m_camera || !m_camera->available()) {
        // Only noted here; the chooser opens once the dialog is shown.
        m_usesFile = true;
        m_shutter->hide();
    }
    // Closed without a photo, however: a cancel.
    connect(this, &QDialog::finished, this, [this] { finishWith(QImage()); });
    if (parent)
        resize(parent->window()->size());
}

// Destroyed without a result (its presenter went): no callback runs.
CameraPicker::~CameraPicker() = default;

void CameraPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_usesFile) {
        fallBackToFile();
    } else if (m_camera) {
        m_camera->start();
    }
}

void CameraPicker::fallBackToFile() {
    m_usesFile = true;
    m_pages->setCurrentIndex(0);
    m_shutter->hide();
    // One chooser at most per picker, however often the camera fails or the dialog is shown again,
    // and none once a result is in.
    if (m_fileAsked || m_done)
        return;
    m_fileAsked = true;
    // The answer may arrive after the picker has been destroyed; the guarded pointer turns it into
    // a no-op then.
    QPointer<CameraPicker> self(this);
    m_devices.pickFile(this, [self](const QImage& image) {
        if (!self)
            return;
        // An empty image, from a cancelled chooser or an unreadable file, counts as a cancel. The
        // result goes first here too, ahead of the finished signal that closing brings.
        self->finishWith(image);
        self->close();
    });
}

void CameraPicker::finishWith(const QImage& photo) {
    if (m_done)
        return;
    // Set before the callback runs, so a callback that closes the dialog cannot bring about a
    // second result.
    m_done = true;
    const Fields fields = m_fields;
    if (!photo.isNull()) {
        if (fields.onCapture)
            fields.onCapture(photo);
    } else if (fields.onCancel) {
        fields.onCancel();
    }
}

// Returns while the dialog is still open; the answer comes later through `done`, with an empty
// image if nothing was chosen.
void CameraPicker::pickImageFile(QWidget* parent, std::function<void(const QImage&)> done) {
    auto* dialog = new QFileDialog(parent, tr("Choose Photo"), QString(),
                                   tr("Images (*.jpg *.jpeg *.png *.heic *.webp *.bmp *.gif)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by both handlers: fileSelected sets it, and finished reports an empty image only if
    // it is still unset, so a chosen file is not followed by a cancel.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [done, answered](const QString& path) {
                         *answered = true;
                         QImageReader reader(path);
                         // Applies the orientation stored in the file's metadata, so a photo taken
                         // with the device turned comes out upright.
                         reader.setAutoTransform(true);
                         done(reader.read()); // a file that is no image reads as none
                     });
    QObject::connect(dialog, &QDialog::finished, dialog, [done, answered] {
        if (!*answered)
            done(QImage());
    });
    dialog->open();
}

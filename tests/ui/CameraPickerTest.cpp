/*
 * Drives CameraPicker through its two ways to a photo, the camera and the file chooser, and checks
 * that it reports either a picture or a cancel. Results collects what the picker reports, and
 * make() builds a picker on fake devices. The test then plays the device by emitting the camera's
 * signals and the user by calling `fileDone`. The last two tests use makeSystemCamera() instead of
 * the fake.
 */
#include "ui/CameraPicker.h"

#include "platform/MediaPlugin.h"
#include "support/LogCapture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A camera that is there or not, and takes what the test gives it.
class FakeCamera : public CameraDevice {
public:
    explicit FakeCamera(bool present)
        : m_present(present) {}
    bool available() const override { return m_present; }
    QWidget* preview(QWidget* parent) override { return new QWidget(parent); }
    // Starting and capturing are only counted. No result follows by itself, so a test emits
    // captured() or failed() when it wants one.
    void start() override { ++starts; }
    void capture() override { ++captures; }
    int starts = 0;
    int captures = 0;

private:
    bool m_present;
};

// The callbacks hold this object's address, so it must stay in place and alive for as long as the
// picker may report.
struct Results {
    QList<QImage> captured;
    int cancels = 0;
    CameraPicker::Fields fields() {
        return {[this](const QImage& photo) { captured.append(photo); }, [this] { ++cancels; }};
    }
};

QImage photo(Qt::GlobalColor color) {
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// `camera` does not own the device and points to the one made last. `fileAsks` keeps counting
// across all pickers made in one test.
struct CameraPickerTest : ::testing::Test {
    QWidget host;
    FakeCamera* camera = nullptr;
    int fileAsks = 0;
    std::function<void(const QImage&)> fileDone;

    CameraPicker* make(Results& results, bool present) {
        return make(results, [this, present] {
            auto device = std::make_unique<FakeCamera>(present);
            // Keep the raw pointer before ownership leaves with the return value; it is the test's
            // only way to reach the device.
            camera = device.get();
            return device;
        });
    }

    CameraPicker* make(Results& results,
                       std::function<std::unique_ptr<CameraDevice>()> makeCamera) {
        CameraPicker::Devices devices;
        devices.camera = std::move(makeCamera);
        // The chooser does not answer at once. It stores the callback, so the test decides when a
        // file arrives and which one.
        devices.pickFile = [this](QWidget*, std::function<void(const QImage&)> done) {
            ++fileAsks;
            fileDone = std::move(done);
        };
        auto* picker = new CameraPicker(results.fields(), std::move(devices), &host);
        picker->show();
        return picker;
    }
};

TEST_F(CameraPickerTest, APhotoCallsOnCaptureOnceAndCloses) {
    Results results;
    // A QPointer turns null when its object is deleted, which the last check relies on.
    QPointer<CameraPicker> picker = make(results, true);
    EXPECT_EQ(camera->starts, 1);
    EXPECT_FALSE(picker->usesFile());
    picker->shutterButton()->click();
    EXPECT_EQ(camera->captures, 1);
    emit camera->captured(photo(Qt::red));
    emit camera->captured(photo(Qt::blue)); // only the first result counts
    // Deferred deletions wait for an event loop, and none runs here, so they are sent by hand.
    // Doing this only now keeps the camera alive for the second signal above.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(results.captured.size(), 1);
    EXPECT_EQ(results.captured[0].pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(results.cancels, 0);
    EXPECT_FALSE(picker);
}

TEST_F(CameraPickerTest, CancellingOrAnEmptyResultCallsOnCancel) {
    Results cancelled;
    make(cancelled, true)->reject();
    EXPECT_EQ(cancelled.cancels, 1);
    EXPECT_TRUE(cancelled.captured.isEmpty());

    // A result without a picture falls back to a file; none chosen: a cancel.
    Results empty;
    CameraPicker* picker = make(empty, true);
    emit camera->captured(QImage());
    EXPECT_TRUE(picker->usesFile());
    ASSERT_EQ(fileAsks, 1);
    fileDone(QImage());
    EXPECT_EQ(empty.cancels, 1);
    EXPECT_TRUE(empty.captured.isEmpty());
}

TEST_F(CameraPickerTest, WithoutACameraOrOnAnErrorItAsksForAFile) {
    Results none;
    CameraPicker* picker = make(none, false);
    EXPECT_TRUE(picker->usesFile());
    EXPECT_FALSE(picker->shutterButton()->isVisible());
    ASSERT_EQ(fileAsks, 1);
    fileDone(photo(Qt::green));
    EXPECT_EQ(none.captured.size(), 1);

    Results failing;
    make(failing, true);
    emit camera->failed();
    emit camera->failed(); // asked once
    // One request came from the picker without a camera and one from this picker; the second
    // failure must not add a third.
    ASSERT_EQ(fileAsks, 2);
    fileDone(photo(Qt::yellow));
    EXPECT_EQ(failing.captured.size(), 1);
    EXPECT_EQ(failing.cancels, 0);
}

// The system camera without the media plug-in is none: the picker asks for
// a file, and the log says once why there is no camera.
TEST_F(CameraPickerTest, WithoutTheMediaPluginTheSystemCameraIsNoneAndItAsksForAFile) {
    // The folder is empty, so there is no plug-in to load from it.
    QTemporaryDir folder;
    MediaPlugin plugin(folder.path());
    LogCapture log;
    Results results;
    CameraPicker* picker = make(results, [&plugin] { return makeSystemCamera(plugin); });
    EXPECT_TRUE(picker->usesFile());
    EXPECT_FALSE(picker->shutterButton()->isVisible());
    ASSERT_EQ(fileAsks, 1);
    fileDone(photo(Qt::green));
    EXPECT_EQ(results.captured.size(), 1);

    // A second camera from the same plug-in object, so that the single log line checked below
    // covers two attempts.
    std::unique_ptr<CameraDevice> again = makeSystemCamera(plugin);
    EXPECT_FALSE(again->available());
    QSignalSpy failed(again.get(), &CameraDevice::failed);
    // With no camera, capture() must answer with failed() before it returns, as nothing here waits
    // for a later signal.
    again->capture();
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(log.lines(QStringLiteral("com.kolvane.app.Media")).size(), 1);
}

// The plug-in the build made, on whatever camera this machine has: without
// one, a photo asked for fails rather than hangs.
TEST_F(CameraPickerTest, TheBuiltPluginsCameraOpensOrSaysItHasNone) {
    MediaPlugin plugin(AppPlugin::defaultPluginsDirectory());
    std::unique_ptr<CameraDevice> device = makeSystemCamera(plugin);
    ASSERT_TRUE(plugin.isLoaded());
    // With a real camera the capture need not fail, so the rest would prove nothing.
    if (device->available())
        GTEST_SKIP() << "this machine has a camera";
    QSignalSpy failed(device.get(), &CameraDevice::failed);
    device->start();
    device->capture();
    // start() and capture() together must report the missing camera once, not once each.
    EXPECT_EQ(failed.size(), 1);
}

} // namespace

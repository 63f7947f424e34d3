#include "ui/CameraPicker.h"

#include <QPushButton>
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
    void start() override { ++starts; }
    void capture() override { ++captures; }
    int starts = 0;
    int captures = 0;

private:
    bool m_present;
};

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

struct CameraPickerTest : ::testing::Test {
    QWidget host;
    FakeCamera* camera = nullptr;
    int fileAsks = 0;
    std::function<void(const QImage&)> fileDone;

    CameraPicker* make(Results& results, bool present) {
        CameraPicker::Devices devices;
        devices.camera = [this, present] {
            auto device = std::make_unique<FakeCamera>(present);
            camera = device.get();
            return device;
        };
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
    QPointer<CameraPicker> picker = make(results, true);
    EXPECT_EQ(camera->starts, 1);
    EXPECT_FALSE(picker->usesFile());
    picker->shutterButton()->click();
    EXPECT_EQ(camera->captures, 1);
    emit camera->captured(photo(Qt::red));
    emit camera->captured(photo(Qt::blue)); // only the first result counts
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
    ASSERT_EQ(fileAsks, 2);
    fileDone(photo(Qt::yellow));
    EXPECT_EQ(failing.captured.size(), 1);
    EXPECT_EQ(failing.cancels, 0);
}

} // namespace

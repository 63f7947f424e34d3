// The depth capture from camera frames to a confirmed weight: guidance from
// replayed frames, the capture and its states, the confirmation's grams, and
// the screens.

#include "food/DepthCaptureModel.h"
#include "food/DepthCaptureStore.h"
#include "food/DepthResultConfirmModel.h"
#include "food/views/ARDepthSceneView.h"
#include "food/views/DepthCaptureView.h"
#include "food/views/DepthResultConfirmView.h"
#include "platform/DepthFrameSource.h"
#include "support/Await.h"
#include "support/LogCapture.h"
#include "support/Snapshot.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The log category the tests filter by. It has to match the category the capture code logs under,
// or the lookups below come back empty.
const QString kCategory = QStringLiteral("com.kolvane.app.DepthCapture");

// A depth map `width` x `height` of `depth` metres, rows padded by `padding`
// bytes as devices do.
DepthPixelBuffer depthMap(int width, int height, const std::function<float(int, int)>& depth,
                          int padding = 0) {
    DepthPixelBuffer buffer;
    buffer.width = width;
    buffer.height = height;
    buffer.bytesPerRow = width * 4 + padding;
    // Every pixel is overwritten below, so 0x7f survives only in the padding. A reader that steps
    // by width instead of bytesPerRow picks those bytes up as a float of about 3.4e38, or lands on
    // the wrong pixel.
    buffer.bytes = QByteArray(buffer.bytesPerRow * height, char(0x7f));
    for (int v = 0; v < height; ++v) {
        for (int u = 0; u < width; ++u) {
            const float value = depth(u, v);
            // The row offset uses bytesPerRow, not width * 4. In a map 5 wide with 12 bytes of
            // padding a row takes 32 bytes, so pixel (2, 2) starts at byte 2 * 32 + 2 * 4 = 72.
            // Copying with memcpy avoids reading or writing a float through a char pointer.
            std::memcpy(buffer.bytes.data() + v * buffer.bytesPerRow + u * 4, &value, 4);
        }
    }
    return buffer;
}

// A camera 0.5 m above a table, looking straight down, with a 5 cm block in
// the middle of the plate unless `flat`.
DepthFrame plateFrame(double timestamp, bool flat = false) {
    DepthFrame frame;
    frame.trackingNormal = true;
    frame.timestamp = timestamp;
    frame.sceneDepth = DepthData{depthMap(100, 100,
                                          [flat](int u, int v) {
                                              // Half-open bounds, so the block covers 40..59 both
                                              // ways: 20 x 20 = 400 pixels. The volume expected in
                                              // the capture tests depends on that count.
                                              const bool block =
                                                  !flat && u >= 40 && u < 60 && v >= 40 && v < 60;
                                              return block ? 0.45f : 0.5f;
                                          }),
                                 std::nullopt};
    // The camera image is twice the depth map's size.
    frame.imageResolution = QSizeF(200, 200);
    // Column by column: fx = fy = 400, then cx = cy = 100 in the last column. They are in pixels
    // of the 200 x 200 image, so on the 100 x 100 map they become 200 and 50.
    frame.intrinsics = {400, 0, 0, 0, 400, 0, 100, 100, 1};
    // Also column by column: the camera's Z axis is world +Y, so it looks down along -Z, and the
    // last column puts it at height 0.5. Depth 0.5 therefore lands at height 0 and depth 0.45 at 5
    // cm.
    frame.cameraTransform = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0.5f, 0, 1};
    return frame;
}

// Only pixel (2, 2), at width / 2 and height / 2 of the 5 x 4 map, holds `centre`. The others are
// 0.5 m, which counts as ready, so a result other than ready shows that the middle pixel was the
// one read. The 12 bytes of padding make the row stride matter as well.
DepthFrame centreFrame(float centre, double timestamp = 1, bool tracking = true) {
    DepthFrame frame;
    frame.trackingNormal = tracking;
    frame.timestamp = timestamp;
    frame.sceneDepth = DepthData{
        depthMap(
            5, 4, [centre](int u, int v) { return u == 2 && v == 2 ? centre : 0.5f; }, 12),
        std::nullopt};
    frame.imageResolution = QSizeF(5, 4);
    return frame;
}

TEST(DepthCaptureTest, GuidanceFromTheCentreOfTheFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float centre;
        bool tracking;
        DepthCaptureState expected;
    };
    // Both limits are inclusive: 0.15 m and 1.0 m are ready, and a millimetre beyond either is
    // not. Zero, negative, infinite and NaN depths are no reading at all, so they mean searching
    // instead of too close or too far. The last row has a good depth but lost tracking, and
    // tracking decides.
    const Case cases[] = {
        {0.15f, true, DepthCaptureState::ready},     {1.0f, true, DepthCaptureState::ready},
        {0.149f, true, DepthCaptureState::tooClose}, {1.001f, true, DepthCaptureState::tooFar},
        {0.0f, true, DepthCaptureState::searching},  {-0.3f, true, DepthCaptureState::searching},
        {inf, true, DepthCaptureState::searching},   {nan, true, DepthCaptureState::searching},
        {0.5f, false, DepthCaptureState::searching},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centre);
        EXPECT_EQ(DepthCaptureStore::guidanceState(centreFrame(c.centre, 1, c.tracking)),
                  c.expected);
    }
    // The raw depth of 2.0 m would be too far. Ready can only come from the smoothed map, which is
    // preferred when a frame has both.
    DepthFrame smoothedFirst = centreFrame(2.0f);
    smoothedFirst.smoothedSceneDepth = centreFrame(0.5f).sceneDepth;
    EXPECT_EQ(DepthCaptureStore::guidanceState(smoothedFirst), DepthCaptureState::ready);
    DepthFrame noDepth = centreFrame(0.5f);
    noDepth.sceneDepth.reset();
    EXPECT_EQ(DepthCaptureStore::guidanceState(noDepth), DepthCaptureState::searching);
    DepthFrame truncated = centreFrame(0.5f);
    // The map holds 4 rows of 32 bytes, 128 in all, and 108 remain. The centre pixel at bytes
    // 72..75 is still there, so the searching result comes from checking the whole buffer's size,
    // not just that one read.
    truncated.sceneDepth->depthMap.bytes.chop(20);
    EXPECT_EQ(DepthCaptureStore::guidanceState(truncated), DepthCaptureState::searching);
}

TEST(DepthCaptureTest, FramesAreJudgedAtMostFifteenASecondAndSomeStatesStick) {
    auto source = std::make_unique<ReplayDepthFrameSource>();
    // Taken before the move, because the store then owns the source. The reference stays good as
    // long as the store lives.
    ReplayDepthFrameSource& replay = *source;
    DepthCaptureStore store(std::move(source));
    EXPECT_EQ(store.state(), DepthCaptureState::starting);
    store.runSession();
    const auto deliver = [&](float centre, double at) {
        replay.deliver(centreFrame(centre, at));
        // Lets anything the delivery queued on the event loop run before the state is read.
        QCoreApplication::processEvents();
    };
    deliver(0.5f, 1.0);
    EXPECT_EQ(store.state(), DepthCaptureState::ready);
    deliver(2.0f, 1.06); // too soon after the last judged frame
    EXPECT_EQ(store.state(), DepthCaptureState::ready);
    // Fifteen a second is a gap of about 0.067 s. The frame at 1.06 came 0.06 s after the one at
    // 1.0 and was dropped. This one is 0.07 s after 1.0 and counts, so the gap runs from the last
    // judged frame, not from the last one delivered.
    deliver(0.1f, 1.07);
    EXPECT_EQ(store.state(), DepthCaptureState::tooClose);

    // A failed capture does not stick: the next judged frame replaces it, so the user can try
    // again.
    store.setState(DepthCaptureState::failed);
    deliver(0.5f, 2.0);
    EXPECT_EQ(store.state(), DepthCaptureState::ready);
    for (const DepthCaptureState sticky :
         {DepthCaptureState::measuring, DepthCaptureState::permissionDenied}) {
        store.setState(sticky);
        // At 2.0 m this frame would otherwise give tooFar, and the failure after it would give
        // searching. Adding the enum's value gives the two rounds different timestamps.
        deliver(2.0f, 3.0 + int(sticky));
        replay.fail();
        QCoreApplication::processEvents();
        EXPECT_EQ(store.state(), sticky);
    }
    store.setState(DepthCaptureState::ready);
    replay.fail(); // a session error is a search
    QCoreApplication::processEvents();
    EXPECT_EQ(store.state(), DepthCaptureState::searching);
}

// With no depth camera the session settles on searching. A capture then has no frame to measure,
// so it returns nothing and ends in failed without logging, unlike a frame that was measured and
// found to hold no volume.
TEST(DepthCaptureTest, ThisPlatformsSessionSearchesForever) {
    DepthCaptureStore store(std::make_unique<UnsupportedDepthFrameSource>());
    store.runSession();
    QCoreApplication::processEvents();
    EXPECT_EQ(store.state(), DepthCaptureState::searching);
    LogCapture log;
    EXPECT_FALSE(await(store.capture()));
    EXPECT_EQ(store.state(), DepthCaptureState::failed);
    EXPECT_TRUE(log.texts(kCategory).isEmpty());
}

TEST(DepthCaptureTest, CaptureMeasuresTheCurrentFrame) {
    auto source = std::make_unique<ReplayDepthFrameSource>();
    ReplayDepthFrameSource& replay = *source;
    DepthCaptureStore store(std::move(source));
    QList<DepthCaptureState> states;
    QObject::connect(&store, &DepthCaptureStore::stateChanged,
                     [&](DepthCaptureState state) { states << state; });

    // The session is not run here: capture reads the source's current frame, so setting that frame
    // is enough.
    replay.setCurrentFrame(std::make_shared<DepthFrame>(plateFrame(1)));
    const std::optional<DepthMeasurement> measured = await(store.capture());
    ASSERT_TRUE(measured);
    // 400 pixels 5 cm high, each (0.45 m)^2 / (200 px)^2 (intrinsics halved
    // with the map) = 101.25 ml.
    EXPECT_NEAR(measured->volumeMl, 101.25, 1.0);
    // The whole sequence is compared: measuring is announced before the work, and success goes
    // back to ready.
    EXPECT_EQ(states,
              (QList<DepthCaptureState>{DepthCaptureState::measuring, DepthCaptureState::ready}));

    LogCapture log;
    // The bare table gives no volume, so the capture fails and says why. The measurement writes
    // lines of its own first, which is why the last line is checked.
    replay.setCurrentFrame(std::make_shared<DepthFrame>(plateFrame(2, /*flat=*/true)));
    EXPECT_FALSE(await(store.capture()));
    EXPECT_EQ(store.state(), DepthCaptureState::failed);
    EXPECT_EQ(log.texts(kCategory).last(), QStringLiteral("capture produced no usable volume"));
}

TEST(DepthCaptureTest, SnapshotScalesTheIntrinsicsAndReadsPaddedRows) {
    DepthFrame frame = plateFrame(1);
    // Depth changes from pixel to pixel, so a wrong stride shows. Pixel (3, 7) is 0.3 + 0.001 * 10
    // = 0.31; ignoring the 16 bytes of padding would read pixel (79, 6) instead, which is 0.385.
    frame.sceneDepth->depthMap = depthMap(
        100, 100, [](int u, int v) { return 0.3f + 0.001f * float(u + v); }, 16);
    frame.sceneDepth->confidenceMap = DepthPixelBuffer{100, 100, 100, QByteArray(100 * 100, 2)};
    const auto snap = DepthCaptureStore::snapshot(frame, 0.55f, 0.82f);
    ASSERT_TRUE(snap);
    // Scaled by map size over image size: 400 * 100 / 200 = 200, and the centre 100 * 100 / 200 =
    // 50.
    EXPECT_FLOAT_EQ(snap->fx, 200);
    EXPECT_FLOAT_EQ(snap->cx, 50);
    EXPECT_FLOAT_EQ(snap->depth[std::size_t(7 * 100 + 3)], 0.31f);
    EXPECT_EQ(snap->confidence.size(), 100u * 100u);

    // The image now has the map's size, so the scale is 1 and fx stays 400.
    frame.imageResolution = QSizeF(100, 100);
    frame.sceneDepth->confidenceMap->width = 50; // another size: no confidence
    const auto same = DepthCaptureStore::snapshot(frame, 0.55f, 0.82f);
    ASSERT_TRUE(same);
    EXPECT_FLOAT_EQ(same->fx, 400);
    EXPECT_TRUE(same->confidence.empty());
}

TEST(DepthCaptureTest, ConfirmedGramsFollowTheKindOfFood) {
    struct Case {
        double volumeMl;
        FoodDensityCategory category;
        double grams;
        bool warns;
    };
    // The rows imply densities in grams per ml: other 0.8, meat 1.05, salad 0.45, raw vegetables
    // 0.92. The warning starts above the 800 g handed to the model, so exactly 800 stays quiet and
    // 920 warns.
    const Case cases[] = {
        {250, FoodDensityCategory::other, 200, false},
        {250, FoodDensityCategory::meat, 263, false}, // 262.5 rounds up
        {10, FoodDensityCategory::salad, 5, false},   // 4.5 rounds up
        {1000, FoodDensityCategory::other, 800, false},
        {1000, FoodDensityCategory::rawVegetables, 920, true},
        {3000, FoodDensityCategory::meat, 3150, true},
    };
    for (const Case& c : cases) {
        DepthResultConfirmModel model(c.volumeMl, 800);
        model.setCategory(c.category);
        EXPECT_EQ(model.grams(), c.grams)
            << c.volumeMl << " ml " << rawValue(c.category).toStdString();
        EXPECT_EQ(model.showsWarning(), c.warns);
    }
    // The estimate is held between 1 and 5000 g. A volume that is not a number falls to the lower
    // end, and 1e9 ml, 8e8 g by density, to the upper.
    EXPECT_EQ(DepthResultConfirmModel::estimatedGrams(std::nan(""), FoodDensityCategory::other), 1);
    EXPECT_EQ(DepthResultConfirmModel::estimatedGrams(1e9, FoodDensityCategory::other), 5000);

    DepthResultConfirmModel model(1000, 800);
    // The warning follows a weight set by hand too, not just the estimate.
    model.setGrams(805);
    EXPECT_TRUE(model.showsWarning());
    model.setGrams(420);
    model.setCategory(FoodDensityCategory::bread); // replaces the adjustment
    EXPECT_EQ(model.grams(), 550);
    model.setGrams(262.5);
    EXPECT_EQ(model.gramsToUse(), 263);
    EXPECT_EQ(DepthResultConfirmModel::weightText(349.6), QStringLiteral("~350g"));
    EXPECT_EQ(DepthResultConfirmModel::weightText(std::nan("")), QStringLiteral("–"));
    // Finite, but far beyond what an integer can hold, so it gets the same dash as NaN.
    EXPECT_EQ(DepthResultConfirmModel::weightText(1e300), QStringLiteral("–"));
}

TEST(DepthCaptureTest, MeasureOpensTheSheetAndUseHandsOnGramsAndVolume) {
    auto source = std::make_unique<ReplayDepthFrameSource>();
    ReplayDepthFrameSource& replay = *source;
    DepthCaptureModel model(std::move(source));
    DepthCaptureView view(model);
    view.resize(800, 600);
    view.show();
    EXPECT_FALSE(view.measureButton()->isEnabled());
    // The test does not run the session itself: showing the view is enough for the frame to reach
    // the store. The delivered frame also becomes the current one, which Measure then captures.
    replay.deliver(plateFrame(1));
    ASSERT_TRUE(waitUntil([&] { return view.measureButton()->isEnabled(); }));
    EXPECT_EQ(view.guidanceLabel()->text(), QStringLiteral("Hold steady, then click Measure"));

    QSignalSpy used(&model, &DepthCaptureModel::used);
    QTest::mouseClick(view.measureButton(), Qt::LeftButton);
    // The capture is asynchronous, so the sheet appears some time after the click.
    ASSERT_TRUE(waitUntil([&] { return view.confirmSheet() != nullptr; }));
    auto* sheet = view.confirmSheet()->findChild<DepthResultConfirmView*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->weightLabel()->text(), QStringLiteral("~81g")); // 101.25 ml of "Other"
    sheet->categoryPicker()->setCurrentIndex(0);
    // QComboBox emits activated on a user's choice, not on setCurrentIndex, so the test emits it
    // by hand.
    emit sheet->categoryPicker()->activated(0); // cooked meat
    QTest::mouseClick(sheet->useButton(), Qt::LeftButton);
    // Use reports the result but leaves the sheet open; the Escape further down still finds it.
    ASSERT_EQ(used.size(), 1);
    EXPECT_EQ(used[0][0].toDouble(), 106); // 101.25 x 1.05 = 106.3
    EXPECT_NEAR(used[0][1].toDouble(), 101.25, 1.0);

    // Escape on the sheet is a retake: the camera is ready for another try.
    QTest::keyClick(view.confirmSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return view.confirmSheet() == nullptr; }));
    EXPECT_FALSE(model.showConfirm());
    // Closing the sheet clears the flag that shows it but keeps the measurement.
    EXPECT_TRUE(model.measurement().has_value());
}

TEST(DepthCaptureTest, WithoutCameraAccessThePanelReplacesTheCamera) {
    auto source = std::make_unique<ReplayDepthFrameSource>();
    // Set before the model takes the source, so access is already denied when the view is built
    // and shown.
    source->setCameraAccess(CameraAccess::denied);
    ReplayDepthFrameSource& replay = *source;
    DepthCaptureModel model(std::move(source));
    DepthCaptureView view(model);
    view.resize(800, 600);
    view.show();
    EXPECT_EQ(model.state(), DepthCaptureState::permissionDenied);
    EXPECT_TRUE(view.permissionPanel()->isVisible());
    EXPECT_FALSE(replay.isRunning()); // the scene went, and paused its session
    // Started again by hand, so that the source is running when a good frame arrives and the
    // denied state has to hold by itself.
    replay.run({});
    replay.deliver(plateFrame(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.state(), DepthCaptureState::permissionDenied);

    QSignalSpy cancelled(&model, &DepthCaptureModel::cancelled);
    auto buttons = view.permissionPanel()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // findChildren lists siblings in the order they were added; the second of the two buttons is
    // the one that cancels.
    QTest::mouseClick(buttons.last(), Qt::LeftButton);
    EXPECT_EQ(cancelled.size(), 1);
}

TEST(DepthCaptureTest, TheBoxIsSeventyTwoPercentOfTheShorterSide) {
    // 0.72 * 390 = 280.8, whichever way round the screen is.
    EXPECT_DOUBLE_EQ(DepthCaptureView::boxSide(QSizeF(390, 844)), 280.8);
    EXPECT_DOUBLE_EQ(DepthCaptureView::boxSide(QSizeF(844, 390)), 280.8);
}

TEST(DepthCaptureTest, Pictures) {
    for (const DepthCaptureState state : {DepthCaptureState::ready, DepthCaptureState::failed,
                                          DepthCaptureState::permissionDenied}) {
        // The picture's name carries the enum's number, so reordering the states would rename the
        // pictures.
        renderBoth(QStringLiteral("DepthCaptureView-%1").arg(int(state)), QSize(800, 600), [&] {
            auto* model = new DepthCaptureModel(std::make_unique<ReplayDepthFrameSource>());
            auto* view = new DepthCaptureView(*model);
            // The view keeps using the model it was given. As its child, the model is deleted with
            // the view, after the view's own destructor has run.
            model->setParent(view);
            model->store().setState(state);
            return view;
        });
    }
    DepthResultConfirmModel confirm(1000, 800);
    // 1000 ml at 0.92 is 920 g, above the 800 g limit, so the picture includes the warning.
    confirm.setCategory(FoodDensityCategory::rawVegetables);
    renderBoth(QStringLiteral("DepthResultConfirmView"), QSize(420, 640),
               [&] { return new DepthResultConfirmView(confirm); });
}

} // namespace

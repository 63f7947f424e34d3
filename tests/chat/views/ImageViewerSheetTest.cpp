/*
 * Checks the full-screen image viewer against a real image cache and a faked backend. The fixture
 * signs in and builds the cache, and each test then hands a viewer a list of references, a
 * starting index and that cache. The tests drive the viewer with synthetic keys, clicks and drags,
 * and read the result back from its pages, its selection and its two signals. What a page shows
 * depends on what the cache holds when the viewer asks, so cache entries and backend replies are
 * put in place before the viewer is built.
 */
#include "chat/views/ImageViewerSheet.h"

#include "cache/DataURIImageCache.h"
#include "cache/ImageCache.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/QtPrinters.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Encodes a PNG in memory, so no file or request is needed. The top-left quarter is white: a 60 by
// 40 image gets a 30 by 20 white corner on the given colour.
QString dataURI(const QSize& size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(), size / 2), Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u"data:image/png;base64,"_qs + QString::fromLatin1(bytes.toBase64());
}

class ImageViewerSheetTest : public ::testing::Test, public BackendFixture {
protected:
    void SetUp() override { signIn(); }

    // Declared before the cache that keeps its address, so it is built first and destroyed last.
    ImageCache folder{sandbox.path(u"images"_qs)};
    DataURIImageCache images{&folder, &api};
};

} // namespace

TEST_F(ImageViewerSheetTest, PageDotsFromTwoImages) {
    const auto pages = [](QStringList urls) {
        ImageViewerSheet::Fields fields;
        fields.urls = std::move(urls);
        return fields;
    };
    EXPECT_FALSE(ImageViewerSheet::derive(pages({u"a"_qs})).showsPageDots);
    // The same reference twice still counts as two pages: the dots follow the length of the list,
    // not the distinct images.
    EXPECT_TRUE(ImageViewerSheet::derive(pages({u"a"_qs, u"a"_qs})).showsPageDots);
    EXPECT_EQ(ImageViewerSheet::derive({}).closeAccessibleName, u"Close image viewer"_qs);
}

TEST_F(ImageViewerSheetTest, PagesShowWhatTheCacheHoldsAndKeepTheirZoom) {
    const QString cached = dataURI({60, 40}, Qt::darkGreen);
    ASSERT_FALSE(images.image(cached).isNull());
    const QString thumbOnly = u"r2://only-thumb"_qs;
    // Only the thumbnail is stored, under the key the cache derives from the reference, so page 1
    // has a preview but no full image.
    images.thumbnailCache().insert(DataURIImageCache::cacheKey(thumbOnly),
                                   QImage(8, 8, QImage::Format_RGB32), 1);
    backend.on("GET", "/api/uploads/img", FakeBackend::Response{500, {}, ""});

    // Both locals are captured by reference in the slots below, so they are declared before the
    // viewer and outlive it.
    QList<int> selections;
    bool dismissed = false;
    ImageViewerSheet viewer({{cached, thumbOnly, u"r2://missing"_qs, cached}, 0}, &images);
    QObject::connect(&viewer, &ImageViewerSheet::selectionChanged, [&](int i) { selections << i; });
    QObject::connect(&viewer, &ImageViewerSheet::dismissRequested, [&] { dismissed = true; });
    viewer.resize(400, 300);
    viewer.show();
    QApplication::processEvents();
    EXPECT_EQ(viewer.page(0)->content(), ZoomableImageView::Content::image);

    QTest::mouseDClick(viewer.page(0), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_DOUBLE_EQ(viewer.page(0)->zoom().scale, 2.5);

    QTest::keyClick(&viewer, Qt::Key_Right);
    EXPECT_EQ(viewer.selection(), 1);
    EXPECT_EQ(viewer.page(1)->content(), ZoomableImageView::Content::preview);
    QTest::mouseDClick(viewer.page(1), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_DOUBLE_EQ(viewer.page(1)->zoom().scale, 1); // no gestures without the image

    QTest::keyClick(&viewer, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.requestCount() >= 2; }));
    // The request count can rise before the reply is handled, so the failure gets time to arrive
    // before the page is checked.
    QTest::qWait(50);
    EXPECT_EQ(viewer.page(2)->content(), ZoomableImageView::Content::spinner); // failed load stays

    QTest::keyClick(&viewer, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(viewer.page(3)->zoom().scale, 1); // same reference, its own zoom
    QTest::keyClick(&viewer, Qt::Key_Right);           // past the end: stays
    EXPECT_EQ(viewer.selection(), 3);
    viewer.setSelection(0);
    EXPECT_DOUBLE_EQ(viewer.page(0)->zoom().scale, 2.5);
    // Three moves right report 1, 2 and 3, the key press past the end reports nothing, and
    // setSelection(0) is reported like a key press.
    EXPECT_EQ(selections, (QList<int>{1, 2, 3, 0}));

    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_TRUE(dismissed);
}

TEST_F(ImageViewerSheetTest, SwipeAtOneTimesPagesAndCloseButtonDismisses) {
    const QString a = dataURI({30, 30}, Qt::red);
    const QString b = dataURI({30, 30}, Qt::blue);
    bool dismissed = false;
    ImageViewerSheet viewer({{a, b}, 0}, &images);
    QObject::connect(&viewer, &ImageViewerSheet::dismissRequested, [&] { dismissed = true; });
    viewer.resize(400, 300);
    viewer.show();
    QApplication::processEvents();
    // A drag 100 pixels to the left, a quarter of the viewer's width, on a page that has not been
    // zoomed.
    QTest::mousePress(viewer.page(0), Qt::LeftButton, {}, QPoint(300, 150));
    QTest::mouseMove(viewer.page(0), QPoint(200, 150));
    QTest::mouseRelease(viewer.page(0), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(viewer.selection(), 1);
    EXPECT_EQ(viewer.closeButton()->accessibleName(), u"Close image viewer"_qs);
    QTest::mouseClick(viewer.closeButton(), Qt::LeftButton);
    EXPECT_TRUE(dismissed);
}

TEST_F(ImageViewerSheetTest, Snapshot) {
    const QString a = dataURI({300, 200}, QColor(40, 120, 200));
    // Decoded before the loop, so both colour schemes find the image already in the cache.
    ASSERT_FALSE(images.image(a).isNull());
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        ImageViewerSheet viewer({{a, u"r2://loading"_qs}, 0}, &images);
        Snapshot::render(&viewer, {360, 480}, scheme, u"ImageViewerSheet"_qs);
    }
}

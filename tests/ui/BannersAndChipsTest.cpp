/*
 * Checks the parts behind banners, quick-log chips, save-error messages and picked or pasted
 * pictures. Looks are compared through the static derive() functions, which give plain values
 * without drawing anything; a live widget is built only where accessibility, height or clicks
 * matter. The picture tests feed on photo() and encode(), which make real image bytes of a known
 * size. No test leaves state behind for another.
 */
#include "net/APIError.h"
#include "support/QtPrinters.h"
#include "ui/PulseFont.h"
#include "ui/QuickLogChip.h"
#include "ui/QuickLogSupport.h"
#include "ui/TemplateImage.h"
#include "ui/TransferableImage.h"
#include "ui/TransientBanner.h"

#include <QAccessible>
#include <QBuffer>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The buffer writes straight into `bytes`, so it must be open before the save. A format Qt cannot
// write would leave the array short or empty, and the decoding tests would then fail on it.
QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The sides differ, so a swapped width and height or a fixed output size shows in the size checks.
// One white corner keeps the picture from being a single flat colour.
QImage photo() {
    QImage image(37, 21, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    image.setPixelColor(0, 0, Qt::white);
    return image;
}

} // namespace

TEST(TransientBannerTest, WhiteSymbolAndTextOnTheTintWithASoftShadow) {
    const auto d =
        TransientBanner::derive({QStringLiteral("Didn't catch that."),
                                 QStringLiteral("bubble.left.fill"), PulseColor::PulseInkSoft});
    EXPECT_EQ(d.text, QStringLiteral("Didn't catch that."));
    EXPECT_EQ(d.symbol, QStringLiteral("bubble.left.fill"));
    EXPECT_EQ(d.symbolPointSize, 14);
    EXPECT_EQ(d.foreground, ThemedColor::white());
    EXPECT_EQ(d.fill, PulseColor::PulseInkSoft);
    EXPECT_EQ(d.shadow, (ShadowStyle{ThemedColor::black(0.15), 6, QPointF(0, 2)}));
    EXPECT_EQ(d.accessibleLabel, QStringLiteral("Didn't catch that."));
    // The name comparison above would pass with no artwork behind it, so the symbol is looked up
    // as well.
    EXPECT_TRUE(TemplateImage::exists(TemplateImage::symbolPath(d.symbol)));

    // One element: no children to read separately.
    TransientBanner banner({QStringLiteral("Didn't catch that."),
                            QStringLiteral("bubble.left.fill"), PulseColor::PulseInkSoft});
    // Qt's accessibility cache owns this interface, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&banner);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Didn't catch that."));
    EXPECT_EQ(accessible->childCount(), 0);
}

TEST(TransientBannerTest, LongTextWrapsInsteadOfBeingCut) {
    TransientBanner banner({QStringLiteral("Couldn't transcribe. The recording was too short "
                                           "to understand, please try again."),
                            QStringLiteral("exclamationmark.triangle.fill"), PulseColor::PulseBad});
    // 2000 is meant to be wide enough for the whole sentence in one row, which makes this height
    // the baseline for the wrapped one.
    const int oneLine = banner.heightForWidth(2000);
    // The least height is the inset above and below plus 14 for the symbol, whose point size the
    // test above fixes.
    EXPECT_GE(oneLine, int(2 * TransientBanner::verticalInset + 14));
    EXPECT_GT(banner.heightForWidth(220), oneLine);
}

TEST(QuickLogChipTest, SelectedAndUnselectedLooks) {
    const auto on = QuickLogChip::derive({QStringLiteral("Gym"), true, {}});
    EXPECT_EQ(on.text, QStringLiteral("Gym"));
    EXPECT_EQ(on.textColor, ThemedColor::white());
    EXPECT_EQ(on.fill, PulseColor::PulseBlue);
    // The two looks mirror each other: a selected chip has a fill and no border, an unselected one
    // a border and no fill.
    EXPECT_TRUE(on.border.isClear());
    EXPECT_TRUE(on.accessibleSelected);

    const auto off = QuickLogChip::derive({QStringLiteral("Gym"), false, {}});
    EXPECT_EQ(off.textColor, PulseColor::PulseInk);
    EXPECT_TRUE(off.fill.isClear());
    EXPECT_EQ(off.border, PulseColor::PulseLine);
    EXPECT_FALSE(off.accessibleSelected);
}

TEST(QuickLogChipTest, ShortLabelsStillGiveAFullHeightButtonThatRunsItsActionEachTap) {
    int taps = 0;
    QuickLogChip chip({QStringLiteral("5"), false, [&taps] { ++taps; }});
    // A single character needs little room, so 44 shows that the height does not shrink with the
    // label.
    EXPECT_EQ(chip.sizeHint().height(), 44);
    // No layout sizes this chip, so it gets its hint by hand before the clicks aim at its centre.
    chip.resize(chip.sizeHint());
    chip.show();
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    EXPECT_EQ(taps, 2);
    EXPECT_FALSE(chip.fields().isSelected); // the caller keeps the selection

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chip);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("5"));
    EXPECT_FALSE(accessible->state().selected);
    // setFields() replaces the whole set, so the old action is passed back in. The interface
    // fetched earlier is asked again, which shows that it reads the current fields and not a copy
    // from its creation.
    chip.setFields({QStringLiteral("5"), true, chip.fields().action});
    EXPECT_TRUE(accessible->state().selected);
}

TEST(QuickLogSupportTest, OnlyARejected400GetsTheCallersHint) {
    const QString hint = QStringLiteral("Enter a weight between 30 and 200 kg.");
    const QString generic = QStringLiteral("Could not save. Check your connection and try again.");
    // Joins the two steps a caller takes: rejectsInput() sorts the error, then saveErrorMessage()
    // picks the text. Taking std::exception lets errors that are not an APIError go through the
    // same path.
    const auto message = [&](const std::exception& error) {
        return QuickLogSupport::saveErrorMessage(APIError::rejectsInput(error), hint);
    };
    EXPECT_EQ(message(APIError::server(400, QStringLiteral("{}"))), hint);
    EXPECT_EQ(message(APIError::server(400, std::nullopt)), hint);
    // 422 is a client error too, yet it gets the generic text: the hint is tied to 400 alone,
    // whether or not that answer has a body.
    EXPECT_EQ(message(APIError::server(422, std::nullopt)), generic);
    EXPECT_EQ(message(APIError::server(500, std::nullopt)), generic);
    EXPECT_EQ(message(APIError::transport(QStringLiteral("down"))), generic);
    EXPECT_EQ(message(APIError::decoding(QStringLiteral("bad"))), generic);
    EXPECT_EQ(message(APIError::emailInvalid()), generic);
    EXPECT_EQ(message(std::runtime_error("disk")), generic);
}

TEST(TransferableImageTest, DecodesPhotoBytesAtTheirOwnSize) {
    // JPEG is lossy, so pixels could differ after decoding; the size is what all three formats
    // must keep.
    for (const char* format : {"PNG", "JPEG", "BMP"}) {
        const TransferableImage picked = TransferableImage::fromData(encode(photo(), format));
        EXPECT_EQ(picked.image.size(), QSize(37, 21)) << format;
    }
    // Caught by hand because the error's value is compared too, which EXPECT_THROW cannot do.
    try {
        TransferableImage::fromData(QByteArray("not an image at all"));
        ADD_FAILURE() << "garbage decoded";
    } catch (const TransferableImageError& error) {
        EXPECT_EQ(error, TransferableImageError::decodeFailed());
    }
    EXPECT_THROW(TransferableImage::fromData({}), TransferableImageError);
}

TEST(TransferableImageTest, PasteTakesAnyImageRepresentation) {
    // The text entry must be passed over and the undecodable WebP must not end the search, since
    // the PNG set after them is the one that decodes.
    QMimeData bytes;
    bytes.setData(QStringLiteral("text/plain"), "hello");
    bytes.setData(QStringLiteral("image/webp"), "broken");
    bytes.setData(QStringLiteral("image/png"), encode(photo(), "PNG"));
    EXPECT_EQ(TransferableImage::fromMimeData(bytes).image.size(), QSize(37, 21));

    QMimeData decoded;
    // This holds a ready QImage instead of encoded bytes under an image type, as when a picture is
    // copied within a Qt program.
    decoded.setImageData(photo());
    EXPECT_EQ(TransferableImage::fromMimeData(decoded).image.size(), QSize(37, 21));

    QMimeData text;
    text.setText(QStringLiteral("no picture"));
    EXPECT_THROW(TransferableImage::fromMimeData(text), TransferableImageError);
}

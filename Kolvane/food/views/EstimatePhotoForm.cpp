/*
 * Shows either a tile that asks for a photo or a preview of the photo held by the flow model. Both
 * buttons write to the model alone: the tile stores what the picker returned, the remove button
 * stores a null image. The model's pickedImageChanged then leads to refresh, which swaps the two
 * widgets and hands the preview its image. The form itself keeps no record of whether a photo is
 * picked.
 */
#include "food/views/EstimatePhotoForm.h"

#include "food/EstimateFlowModel.h"
#include "food/views/EstimateViewPieces.h"
#include "food/views/FoodViewPieces.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The "Choose photo" tile: a symbol over its text on a rounded box.
class PhotoTile : public QAbstractButton {
public:
    explicit PhotoTile(QWidget* parent)
        : QAbstractButton(parent) {
        setText(EstimatePhotoForm::tr("Choose photo"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(96);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Appearance::current().followColorScheme(this);
    }
    QSize sizeHint() const override { return {200, 96}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(ThemedColor(PulseColor::PulseSurface).resolve());
        painter.setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
        // A one-pixel pen is centred on its path, so the box is drawn half a pixel inside the
        // widget; otherwise the outer half of the line would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        const QFont font = PulseFont::heavy14();
        const int textHeight = QFontMetrics(font).height();
        const qreal symbol = 26;
        // Symbol, gap and text are centred as one block. With text 17 pixels high in the 96-pixel
        // tile the symbol starts at (96 - 26 - 8 - 17) / 2 = 22.5.
        const qreal top = (height() - symbol - 8 - textHeight) / 2.0;
        TemplateImage::paint(painter,
                             FoodViewPieces::symbolPath(QStringLiteral("photo.on.rectangle")),
                             QRectF((width() - symbol) / 2.0, top, symbol, symbol),
                             ThemedColor(PulseColor::PulseBlue).resolve());
        painter.setFont(font);
        painter.setPen(ThemedColor(PulseColor::PulseInk).resolve());
        painter.drawText(QRectF(0, top + symbol + 8, width(), textHeight), Qt::AlignCenter, text());
    }
};

// The picked photo, scaled to fill and clipped to a rounded rectangle.
class PhotoPreview : public QWidget {
public:
    explicit PhotoPreview(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(220);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setImage(const QImage& image) {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // refresh passes a null image while no photo is picked, and scaling its empty size would
        // be pointless.
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 14, 14);
        painter.setClipPath(clip);
        // Covers the widget without distortion and lets the surplus hang over equally on both
        // sides. A 4000 x 3000 photo in a 360 x 220 preview scales to 360 x 270 and is placed at y
        // = -25, so the clip cuts 25 pixels off the top and the bottom.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                           scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

} // namespace

// An empty pickPhoto is replaced by the file dialog here, so the tile can call m_pickPhoto without
// a check; calling an empty std::function throws.
EstimatePhotoForm::EstimatePhotoForm(EstimateFlowModel* model, PickPhoto pickPhoto, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_pickPhoto(pickPhoto ? std::move(pickPhoto) : &EstimatePhotoForm::pickFromFiles) {
    setObjectName(QStringLiteral("EstimatePhotoForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(EstimateViewPieces::eyebrow(tr("PHOTO OF YOUR PLATE"), this));

    auto* tile = new PhotoTile(this);
    tile->setObjectName(QStringLiteral("choosePhoto"));
    m_tile = tile;
    connect(tile, &QAbstractButton::clicked, this, [this] {
        // A file that is no image changes nothing and says nothing.
        const QImage image = m_pickPhoto(this);
        if (!image.isNull())
            m_model->setPickedImage(image);
    });
    column->addWidget(tile);

    auto* preview = new PhotoPreview(this);
    preview->setObjectName(QStringLiteral("photoPreview"));
    m_preview = preview;
    // A child of the preview, so it appears and disappears with the photo.
    auto* remove =
        new FoodSymbolButton({FoodViewPieces::symbolPath(QStringLiteral("xmark.circle.fill")),
                              24,
                              {},
                              {},
                              ThemedColor::white(),
                              4,
                              0,
                              0,
                              ThemedColor::black(0.5)},
                             preview);
    remove->setObjectName(QStringLiteral("removePhoto"));
    remove->setAccessibleName(tr("Remove photo"));
    connect(remove, &QAbstractButton::clicked, this, [this] { m_model->setPickedImage(QImage()); });
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(8, 8, 8, 8);
    previewLayout->addWidget(remove, 0, Qt::AlignRight | Qt::AlignTop);
    previewLayout->addStretch(1);
    column->addWidget(preview);

    column->addWidget(PulseLabel::label(
        tr("We estimate the name and macros from your photo. You can fix anything on the next "
           "screen."),
        PulseFont::medium10(), PulseColor::PulseInkMute, this, true));

    // Room to spare goes below the form.
    column->addStretch(1);

    connect(m_model, &EstimateFlowModel::pickedImageChanged, this, &EstimatePhotoForm::refresh);
    // The signal reports later changes only; a photo already in the model is shown by this first
    // call.
    refresh();
}

QImage EstimatePhotoForm::pickFromFiles(QWidget* parent) {
    const QString path =
        QFileDialog::getOpenFileName(parent, tr("Choose photo"), QString(),
                                     tr("Images (*.jpg *.jpeg *.png *.heic *.webp *.bmp *.gif)"));
    // A cancelled dialog returns an empty path.
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // The reader ignores orientation metadata by default, and a photo taken with the camera turned
    // would come out sideways. A failed read returns a null image, which the tile's handler drops.
    reader.setAutoTransform(true);
    return reader.read();
}

void EstimatePhotoForm::refresh() {
    const bool picked = !m_model->pickedImage().isNull();
    m_tile->setVisible(!picked);
    m_preview->setVisible(picked);
    // The cast holds because the constructor puts nothing but a PhotoPreview in m_preview. A null
    // image is passed on too, so a removed photo is not kept here.
    static_cast<PhotoPreview*>(m_preview)->setImage(m_model->pickedImage());
}

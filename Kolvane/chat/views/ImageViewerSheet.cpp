/*
 * Shows a message's images one page at a time and turns mouse, wheel, touch and key input into
 * zoom, pan, page change or dismissal. Showing a page starts its load and hiding it cancels the
 * result, so the pager's choice of current page decides what gets loaded. Zoom gestures go through
 * pinch() into the page's own zoom state, which paintEvent() applies. A drag either pans that
 * state or leaves the page as swiped(), which the sheet maps to setSelection(). The pager's
 * currentChanged then updates the dots and tells listeners.
 */
#include "chat/views/ImageViewerSheet.h"

#include "chat/ChatDecodedImages.h"
#include "ui/Appearance.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QStackedWidget>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

// Pixels the pointer must travel from the press before it counts as a drag, so a slightly shaky
// click moves nothing.
constexpr qreal minimumDrag = 10;
constexpr qreal swipeDistance = 40;

// Scales the image up or down to the largest size that keeps its proportions inside the box,
// centred: 400×200 in a 100×100 box gives 100×50 at (0, 25). An empty image has no proportions to
// keep and yields an empty rectangle.
QRectF fitted(const QSizeF& image, const QRectF& box) {
    if (image.isEmpty())
        return {};
    const QSizeF size = image.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

void paintSpinner(QPainter& painter, const QPointF& center, int step) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr int spokes = 8;
    for (int i = 0; i < spokes; ++i) {
        const qreal angle = (i + step) * 2 * M_PI / spokes;
        QColor colour(Qt::white);
        // Opacity climbs from 0.25 on the first spoke to 1 on the last; the product is already
        // floating point when divided by 7, so nothing truncates. As `step` shifts every angle by
        // one spoke, the bright end appears to turn.
        colour.setAlphaF(0.25 + 0.75 * i / (spokes - 1));
        painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(center + direction * 5, center + direction * 10);
    }
    painter.restore();
}

// A white cross on a translucent dark disc; the padded square is the hit area.
class ViewerCloseButton : public QAbstractButton {
public:
    explicit ViewerCloseButton(QWidget* parent)
        : QAbstractButton(parent) {
        // The 30-pixel disc plus 14 pixels of padding on each side gives a 58-pixel square, so
        // paintEvent() must draw the disc at (14, 14).
        setFixedSize(30 + 2 * 14, 30 + 2 * 14);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(tr("Close image viewer"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(14, 14, 30, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
        painter.drawEllipse(disc);
        TemplateImage::paintSymbol(painter, QStringLiteral("xmark"), disc.center(), 13, Qt::white);
    }
    Q_DECLARE_TR_FUNCTIONS(ViewerCloseButton)
};

class PageDots : public QWidget {
public:
    explicit PageDots(QWidget* parent)
        : QWidget(parent) {
        // The strip spans the whole width of the viewer, so without this it would swallow drags
        // that start on the bottom of a page.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(int count, int current) {
        m_count = count;
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_count < 2)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal dot = 7;
        constexpr qreal gap = 9;
        // Three dots take 3 × 7 + 2 × 9 = 39 pixels, and the capsule adds 8 at each end for 55.
        const qreal width = m_count * dot + (m_count - 1) * gap;
        const QRectF capsule(rect().center().x() - width / 2 - 8, 0, width + 16, height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 40));
        painter.drawRoundedRect(capsule, height() / 2.0, height() / 2.0);
        for (int i = 0; i < m_count; ++i) {
            QColor colour(Qt::white);
            colour.setAlphaF(i == m_current ? 1.0 : 0.35);
            painter.setBrush(colour);
            painter.drawEllipse(
                QRectF(capsule.left() + 8 + i * (dot + gap), (height() - dot) / 2, dot, dot));
        }
    }

private:
    int m_count = 0;
    int m_current = 0;
};

} // namespace

ZoomableImageView::ZoomableImageView(QString url, ChatDecodedImages* images, QWidget* parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_images(images)
    , m_spinner(new QTimer(this)) {
    grabGesture(Qt::PinchGesture);
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_spinner->setInterval(100);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        // Wraps at the spoke count in paintSpinner(), so the turn has no jump; at 100 ms a step,
        // one turn takes 0.8 s.
        m_spinnerStep = (m_spinnerStep + 1) % 8;
        update();
    });
}

ZoomableImageView::Content ZoomableImageView::content() const {
    if (!m_image.isNull())
        return Content::image;
    if (!m_preview.isNull())
        return Content::preview;
    return Content::spinner;
}

void ZoomableImageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadImage();
}

void ZoomableImageView::hideEvent(QHideEvent* event) {
    // A page that leaves the screen abandons its load; it loads again when it
    // comes back, which the memory cache then normally answers at once.
    ++m_loadGeneration;
    m_spinner->stop();
    QWidget::hideEvent(event);
}

// Can be called after any change of content: a running timer is left alone, as starting it again
// would restart its interval. With reduced motion the spinner is still painted, but stands still.
void ZoomableImageView::updateSpinner() {
    const bool spins =
        content() != Content::image && isVisible() && !Appearance::current().reduceMotion();
    if (spins && !m_spinner->isActive())
        m_spinner->start();
    if (!spins)
        m_spinner->stop();
}

OwnedTask ZoomableImageView::loadImage() {
    // Each load takes a new number, and hiding the page also advances it. If a page is shown (1),
    // hidden (2) and shown again (3), the first load finds 3 instead of its own 1 when it resumes
    // and drops its result.
    const quint64 generation = ++m_loadGeneration;
    if (!m_images)
        co_return;
    if (auto full = m_images->keptImage(m_url)) {
        m_image = *full;
        updateSpinner();
        update();
        co_return;
    }
    if (auto thumb = m_images->keptThumbnail(m_url))
        m_preview = *thumb;
    updateSpinner();
    update();
    const QImage loaded = co_await m_images->loadRemoteImage(m_url);
    // Checked after the wait, since the page may have been hidden meanwhile. A failed load, which
    // gives a null image, leaves the preview or spinner in place.
    if (generation != m_loadGeneration || loaded.isNull())
        co_return;
    m_image = loaded;
    updateSpinner();
    update();
}

void ZoomableImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF page = rect();
    switch (content()) {
    case Content::image: {
        const QRectF box = fitted(m_image.size(), page);
        // Points pass through these transforms last to first: moved so the page centre is the
        // origin, scaled, then moved back with the offset added. Scaling thus keeps the centre
        // fixed, and the offset stays in screen pixels at any scale. With centre (100, 100), scale
        // 2 and no offset, (150, 100) lands on (200, 100).
        painter.translate(page.center() + m_zoom.offset);
        painter.scale(m_zoom.scale, m_zoom.scale);
        painter.translate(-page.center());
        painter.drawImage(box, m_image);
        break;
    }
    case Content::preview:
        painter.drawImage(fitted(m_preview.size(), page), m_preview);
        // The spokes reach 10 pixels out, so their lowest tip sits 12% of the height above the
        // bottom edge: on a 600-pixel page the centre is at 518 and the tip at 528.
        paintSpinner(painter, QPointF(page.center().x(), page.bottom() - page.height() * 0.12 - 10),
                     m_spinnerStep);
        break;
    case Content::spinner:
        paintSpinner(painter, page.center(), m_spinnerStep);
        break;
    }
}

// `magnification` is the factor since the gesture began, not since the last call. One-shot inputs
// such as a wheel step pass `ended` as true, so each is a complete gesture of its own.
void ZoomableImageView::pinch(qreal magnification, bool ended) {
    if (content() != Content::image)
        return;
    m_zoom.pinchChanged(magnification);
    if (ended)
        m_zoom.pinchEnded();
    update();
}

bool ZoomableImageView::event(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* gesture = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // A cancelled pinch ends like a finished one, so the next pinch starts afresh.
            pinch(gesture->totalScaleFactor(), gesture->state() == Qt::GestureFinished ||
                                                   gesture->state() == Qt::GestureCanceled);
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Each touchpad step is a relative change; it ends where it is.
            pinch(1 + gesture->value(), true);
            return true;
        }
    }
    return QWidget::event(event);
}

void ZoomableImageView::wheelEvent(QWheelEvent* event) {
    // A plain wheel turn is ignored so that it can travel on to the parent widget.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // An exponential makes opposite turns cancel out: 120 units zoom by about 1.2, and -120 by the
    // inverse.
    pinch(std::pow(1.0015, event->angleDelta().y()), true);
    event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event) {
    m_pressAt = event->position();
    m_pressed = event->button() == Qt::LeftButton;
    m_dragging = false;
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return;
    const QPointF translation = event->position() - m_pressAt;
    // The threshold applies only until the drag starts; after that, moving back close to the press
    // point still pans. The translation is always the total since the press.
    if (!m_dragging && std::hypot(translation.x(), translation.y()) < minimumDrag)
        return;
    m_dragging = true;
    if (content() == Content::image && m_zoom.pans()) {
        m_zoom.dragChanged(translation);
        update();
    }
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed)
        return;
    m_pressed = false;
    if (!m_dragging)
        return;
    m_dragging = false;
    if (content() == Content::image && m_zoom.pans()) {
        m_zoom.dragEnded();
        return;
    }
    // Only the horizontal part decides a swipe: a press at x = 300 released at 250 gives -50,
    // enough to ask for the next page, while a release at 270 does nothing.
    const qreal dx = event->position().x() - m_pressAt.x();
    if (std::abs(dx) >= swipeDistance)
        emit swiped(dx);
}

// Leaves m_pressed false, because the base handler that would forward to mousePressEvent() is not
// called; the release that follows therefore cannot pan or swipe.
void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent*) {
    if (content() != Content::image)
        return;
    m_zoom.doubleTap();
    update();
}

ImageViewerSheet::Display ImageViewerSheet::derive(const Fields& fields) {
    return {int(fields.urls.size()) >= 2, int(fields.urls.size()), tr("Close image viewer")};
}

ImageViewerSheet::ImageViewerSheet(Fields fields, ChatDecodedImages* images, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_pager(new QStackedWidget(this))
    , m_close(new ViewerCloseButton(this))
    , m_dots(new PageDots(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // Reads m_fields, as the argument has been moved from. Every page is created up front, but
    // loads only once the pager shows it.
    for (const QString& url : m_fields.urls) {
        auto* page = new ZoomableImageView(url, images, m_pager);
        connect(page, &ZoomableImageView::swiped, this,
                [this](qreal dx) { setSelection(selection() + (dx < 0 ? 1 : -1)); });
        m_pager->addWidget(page);
    }
    // The clamp needs at least one page, or its upper bound would be -1, below the lower. With
    // three images, a selection of 7 opens page 2.
    if (!m_fields.urls.isEmpty())
        m_pager->setCurrentIndex(std::clamp(m_fields.selection, 0, int(m_fields.urls.size()) - 1));
    connect(static_cast<QAbstractButton*>(m_close), &QAbstractButton::clicked, this,
            &ImageViewerSheet::dismissRequested);
    // Connected after the pages are added and the first one chosen, so opening the viewer emits no
    // selectionChanged; the dots need their first values set by hand below for the same reason.
    connect(m_pager, &QStackedWidget::currentChanged, this, [this](int index) {
        static_cast<PageDots*>(m_dots)->set(int(m_fields.urls.size()), index);
        emit selectionChanged(index);
    });
    static_cast<PageDots*>(m_dots)->set(int(m_fields.urls.size()), m_pager->currentIndex());
    m_dots->setVisible(derive(m_fields).showsPageDots);
    layoutChrome();
}

int ImageViewerSheet::selection() const {
    return m_pager->currentIndex();
}

// Out-of-range indexes are ignored rather than wrapped, which lets swipes and arrow keys step past
// either end without checking.
void ImageViewerSheet::setSelection(int index) {
    if (index < 0 || index >= m_pager->count())
        return;
    m_pager->setCurrentIndex(index);
}

// The cast holds because the pager is given only ZoomableImageViews; an index outside its range
// gives null.
ZoomableImageView* ImageViewerSheet::page(int index) const {
    return static_cast<ZoomableImageView*>(m_pager->widget(index));
}

void ImageViewerSheet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        emit dismissRequested();
        break;
    case Qt::Key_Right:
        setSelection(selection() + 1);
        break;
    case Qt::Key_Left:
        setSelection(selection() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ImageViewerSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void ImageViewerSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChrome();
}

// The children have no layout, so this must run on every resize. The close button and dots overlap
// the pager and are kept above it; the dots' strip ends 44 - 24 = 20 pixels above the bottom edge.
void ImageViewerSheet::layoutChrome() {
    m_pager->setGeometry(rect());
    m_close->move(width() - m_close->width(), 0);
    m_close->raise();
    m_dots->setGeometry(0, height() - 44, width(), 24);
    m_dots->raise();
}

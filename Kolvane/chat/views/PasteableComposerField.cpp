/*
 * A plain text field that grows with its lines up to a limit and then scrolls, and that turns
 * pasted or dropped images into a signal instead of text. Each change of the document's size runs
 * updateHeight(), which sets the height and decides whether the field scrolls. A paste is split
 * into image items on the calling thread, decoded on a worker thread and handed over by
 * deliverReady(). Batches are numbered so that they arrive in paste order, however long each one
 * takes to decode.
 */
#include "chat/views/PasteableComposerField.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {

// Judges by the file name alone, without opening the file. The suffix is lowered because Qt lists
// its formats in lower case, so "photo.PNG" matches "png". Remote addresses do not count as
// images.
bool isImageFile(const QUrl& url) {
    if (!url.isLocalFile())
        return false;
    const QByteArray suffix = QFileInfo(url.toLocalFile()).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

} // namespace

PasteableComposerField::PasteableComposerField(QWidget* parent)
    : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without a margin the document's height is its lines and nothing else, which is what
    // updateHeight() computes with.
    document()->setDocumentMargin(0);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PasteableComposerField::updateHeight);
    // Gives the empty field its one-line height before any text changes.
    updateHeight();
}

PasteableComposerField::~PasteableComposerField() {
    for (auto* watcher : std::as_const(m_batches)) {
        // Disconnected first, so no finished signal can reach a field that is being destroyed. The
        // wait then blocks until the decoding ends. The watchers have no parent, so those not yet
        // delivered are deleted here; delivered ones have already left the map.
        watcher->disconnect(this);
        watcher->waitForFinished();
        delete watcher;
    }
}

// Keeps the height between one line and `maxLines` lines, so an empty document still gets a full
// line.
qreal PasteableComposerField::fittedHeight(qreal fitHeight, qreal lineHeight) {
    const qreal maximum = std::ceil(lineHeight * maxLines);
    return std::max(lineHeight, std::min(std::ceil(fitHeight), maximum));
}

bool PasteableComposerField::scrolls(qreal fitHeight, qreal lineHeight) {
    // The half point of slack keeps rounding from turning on scrolling when the text fills exactly
    // `maxLines` lines; one more line exceeds it clearly.
    return fitHeight > std::ceil(lineHeight * maxLines) + 0.5;
}

void PasteableComposerField::updateHeight() {
    // The plain text layout counts lines and sets each at its own height,
    // which is the font's line spacing rounded up to whole pixels: sizing by
    // the unrounded spacing would leave the box a pixel short per line and
    // scroll its first line away.
    qreal lineHeight = QFontMetricsF(font()).lineSpacing();
    if (const QTextLayout* layout = document()->firstBlock().layout();
        layout && layout->lineCount() > 0)
        lineHeight = layout->lineAt(0).height();
    const qreal fit = document()->documentLayout()->documentSize().height() * lineHeight;
    const int height = int(std::ceil(fittedHeight(fit, lineHeight)));
    // Set before the height changes, because the resize that follows reads it in resizeEvent().
    m_scrolls = scrolls(fit, lineHeight);
    setVerticalScrollBarPolicy(m_scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Leaves the geometry alone when the height stays the same, so typing within a line sets off
    // no new layout.
    if (height != m_height) {
        m_height = height;
        setFixedHeight(height + 2 * frameWidth());
        updateGeometry();
    }
    // A new line scrolls the cursor into view before the box has grown to
    // show it; while every line fits, the first one stays at the top.
    if (!m_scrolls)
        verticalScrollBar()->setValue(0);
}

void PasteableComposerField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // A resize can leave the view scrolled by a line even though all the text fits, so the top is
    // restored after the base class has done its part.
    if (!m_scrolls)
        verticalScrollBar()->setValue(0);
}

QSize PasteableComposerField::sizeHint() const {
    return {200, m_height + 2 * frameWidth()};
}

QSize PasteableComposerField::minimumSizeHint() const {
    return sizeHint();
}

// Picks one source in a fixed order: local image files, then a ready image, then raw image bytes.
// As soon as one URL is an image file, the other URLs and formats are left out. An empty result
// means the paste is not an image and belongs to the base class.
QList<PasteableComposerField::Item> PasteableComposerField::imageItems(const QMimeData* source) {
    QList<Item> items;
    if (source->hasUrls()) {
        for (const QUrl& url : source->urls())
            if (isImageFile(url))
                items.append({{}, {}, url.toLocalFile()});
        if (!items.isEmpty())
            return items;
    }
    if (source->hasImage()) {
        items.append({qvariant_cast<QImage>(source->imageData()), {}, {}});
        return items;
    }
    for (const QString& format : source->formats())
        if (format.startsWith(u"image/")) {
            items.append({{}, source->data(format), {}});
            break; // one image in several encodings is still one image
        }
    return items;
}

// Runs on a worker thread, so it works only on its own copies and on QImage, which may be used
// outside the GUI thread. An item that cannot be decoded is dropped, so the result may be shorter
// than the input, or empty.
QList<QImage> PasteableComposerField::decode(const QList<Item>& items) {
    QList<QImage> images;
    for (const Item& item : items) {
        QImage image = item.image;
        if (image.isNull() && !item.data.isEmpty())
            image = QImage::fromData(item.data);
        if (image.isNull() && !item.path.isEmpty())
            image = QImage(item.path);
        if (!image.isNull())
            images.append(image);
    }
    return images;
}

bool PasteableComposerField::canInsertFromMimeData(const QMimeData* source) const {
    // The base class accepts only text, so without the first test a paste or drop of a bare image
    // would be refused before insertFromMimeData() is reached.
    return !imageItems(source).isEmpty() || QPlainTextEdit::canInsertFromMimeData(source);
}

void PasteableComposerField::insertFromMimeData(const QMimeData* source) {
    // The mime data is read here in full, since it need not outlive this call; the worker gets
    // only the items.
    const QList<Item> items = imageItems(source);
    if (items.isEmpty()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    auto* watcher = new QFutureWatcher<QList<QImage>>();
    const quint64 batch = m_nextBatch++;
    m_batches.insert(batch, watcher);
    // Connected, and entered in the map, before the future is set, so even a decode that ends at
    // once is noticed and found.
    connect(watcher, &QFutureWatcher<QList<QImage>>::finished, this,
            &PasteableComposerField::deliverReady);
    watcher->setFuture(QtConcurrent::run(&PasteableComposerField::decode, items));
}

void PasteableComposerField::deliverReady() {
    // Batches are handed over in paste order, each once.
    while (m_batches.contains(m_nextDelivery) && m_batches.value(m_nextDelivery)->isFinished()) {
        // Taken out and counted before the signal is emitted, so a slot that leads back here
        // cannot deliver the same batch twice. A batch without images moves the count on too, or
        // later ones would wait forever.
        auto* watcher = m_batches.take(m_nextDelivery++);
        const QList<QImage> images = watcher->result();
        // The watcher may be the sender of the signal being handled, so it is deleted only once
        // control is back in the event loop.
        watcher->deleteLater();
        if (!images.isEmpty())
            emit imagesPasted(images);
    }
}

void PasteableComposerField::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
}

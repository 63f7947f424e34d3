#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPlainTextEdit>

// The composer's growing text field. It grows with its text up to five
// lines, then scrolls. Pasted or dropped images (image data, or local image
// files) are decoded off the GUI thread and handed over once per paste, in
// order, those that fail to decode left out; text goes in as usual. Remote
// addresses are never fetched: they paste as their text.
class PasteableComposerField : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int maxLines = 5;

    explicit PasteableComposerField(QWidget* parent = nullptr);
    ~PasteableComposerField() override;

    // The field's height for a document of `fitHeight` with lines of
    // `lineHeight`, and whether it scrolls.
    static qreal fittedHeight(qreal fitHeight, qreal lineHeight);
    static bool scrolls(qreal fitHeight, qreal lineHeight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether images of a paste are still being decoded.
    bool decoding() const { return !m_batches.isEmpty(); }

signals:
    // The images of one paste, decoded, in paste order; never empty.
    void imagesPasted(const QList<QImage>& images);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item {
        QImage image;    // already decoded
        QByteArray data; // encoded bytes
        QString path;    // a local file
    };
    static QList<Item> imageItems(const QMimeData* source);
    static QList<QImage> decode(const QList<Item>& items);
    void deliverReady();
    void updateHeight();

    quint64 m_nextBatch = 0;
    quint64 m_nextDelivery = 0;
    QMap<quint64, QFutureWatcher<QList<QImage>>*> m_batches;
    int m_height = 0;
    bool m_scrolls = false;
};

#pragma once

#include "chat/ImageViewerZoom.h"
#include "platform/OwnedTask.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

class ChatDecodedImages;
class QStackedWidget;
class QTimer;

// One page of the image viewer: the full image once loaded, the cached
// thumbnail with a spinner near the bottom while it loads, else a centred
// spinner. Only a loaded image zooms (pinch, touchpad zoom, Ctrl+wheel,
// double click) and, above 1×, pans with a drag.
class ZoomableImageView : public QWidget {
    Q_OBJECT

public:
    enum class Content {
        spinner,
        preview,
        image
    };

    ZoomableImageView(QString url, ChatDecodedImages* images, QWidget* parent = nullptr);

    const QString& url() const { return m_url; }
    Content content() const;
    const ImageViewerZoom& zoom() const { return m_zoom; }
signals:
    // A drag at 1× that the pager turns into a page change (dx in pixels).
    void swiped(qreal dx);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    OwnedTask loadImage();
    void pinch(qreal magnification, bool ended);
    void updateSpinner();

    const QString m_url;
    ChatDecodedImages* m_images;
    QImage m_image;
    QImage m_preview;
    ImageViewerZoom m_zoom;
    quint64 m_loadGeneration = 0;
    QPointF m_pressAt;
    bool m_dragging = false;
    bool m_pressed = false;
    int m_spinnerStep = 0;
    QTimer* m_spinner;
};

// The full-window viewer of one message's images: a black page with a pager
// (page dots from two images), the close button in the top-trailing corner.
// Arrow keys page, Esc closes. Each page keeps its own zoom while the viewer
// lives.
class ImageViewerSheet : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QStringList urls;
        int selection = 0;
    };

    struct Display {
        bool showsPageDots = false;
        int pageCount = 0;
        QString closeAccessibleName;
        bool operator==(const Display&) const = default;
    };
    static Display derive(const Fields& fields);

    ImageViewerSheet(Fields fields, ChatDecodedImages* images, QWidget* parent = nullptr);

    int selection() const;
    void setSelection(int index);
    ZoomableImageView* page(int index) const;
    QWidget* closeButton() const { return m_close; }

signals:
    void selectionChanged(int index); // the pager moved
    void dismissRequested();          // the close button or Esc

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChrome();

    Fields m_fields;
    QStackedWidget* m_pager;
    QWidget* m_close;
    QWidget* m_dots;
};

/*
 * Frames the chat screen either as a sheet with a title header or as a bare column. The content
 * fills the whole area, and the fade and header lie over it, placed by hand in layoutChildren().
 * In the sheet form an event filter on the header follows the mouse, and both a long enough
 * downward drag and the close button end in dismiss(). That passes the request to the model; the
 * view does not close itself. The title comes from the model and is refreshed by its signal.
 */
#include "chat/views/ChatSheetView.h"

#include "chat/views/ChatView.h"
#include "ui/Appearance.h"
#include "ui/CloseCircleButton.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"
#include "ui/TopFade.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

ChatSheetView::ChatSheetView(std::unique_ptr<ChatSheetModel> model, QWidget* content,
                             bool embeddedInColumn, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_content(content)
    , m_embedded(embeddedInColumn) {
    if (m_content)
        m_content->setParent(this);
    // The chat screen lays the fade over its list's messages itself, so that
    // a scroll moves what the list has drawn rather than drawing it again
    // under a fade laid over it from here.
    if (auto* chat = qobject_cast<ChatView*>(m_content))
        chat->setTopFade(fadeHeight());
    else
        m_fade = new TopFade(this);
    // An embedded column gets no header, so m_header and m_titleLabel stay null and the methods
    // that use them test for that.
    if (!m_embedded) {
        m_header = new QWidget(this);
        auto* row = new QHBoxLayout(m_header);
        row->setContentsMargins(14, 4, 14, 8);
        row->setSpacing(8);
        auto* title = new PulseLabel(QString(), m_header);
        title->setFont(PulseFont::bold22());
        title->setColor(PulseColor::PulseInk);
        title->setTextFormat(Qt::PlainText);
        m_titleLabel = title;
        row->addWidget(title);
        row->addStretch();
        auto* close = new CloseCircleButton({34, true}, m_header);
        connect(close, &CloseCircleButton::clicked, this, [this] { dismiss(); });
        row->addWidget(close);
        // The header is a plain widget, so its mouse events are watched from here instead of in a
        // subclass.
        m_header->installEventFilter(this);
        connect(m_model.get(), &ChatSheetModel::titleChanged, this, &ChatSheetView::refreshTitle);
        // The signal tells only of later changes, so the first title is set by hand.
        refreshTitle();
    }
    // The order of these two raises matters: content lowest, then the fade, then the header, which
    // would otherwise be dimmed by the fade.
    if (m_fade)
        m_fade->raise();
    if (m_header)
        m_header->raise();
    Appearance::current().followColorScheme(this);
    layoutChildren();
}

// Only the downward part counts towards closing: 61 down closes, exactly 60 does not, and neither
// does 200 sideways with 10 down or any drag upwards.
bool ChatSheetView::dragDismisses(QPointF translation) {
    const bool recognised = std::hypot(translation.x(), translation.y()) >= dragStartDistance;
    return recognised && translation.y() > dragDismissDistance;
}

void ChatSheetView::refreshTitle() {
    // The cast is sound because the constructor stores nothing but a PulseLabel in m_titleLabel.
    if (auto* label = static_cast<PulseLabel*>(m_titleLabel))
        label->setText(m_model->title());
}

void ChatSheetView::dismiss() {
    // Focus is dropped first, so a field being edited gets its focus-out while the sheet is still
    // up.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    m_model->dismiss();
}

bool ChatSheetView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_header)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressing = true;
            m_dragging = false;
            // Positions are relative to the header, which stays put during a drag, so their
            // difference is the true distance moved.
            m_pressAt = mouse->position();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF moved = mouse->position() - m_pressAt;
        if (m_pressing && std::hypot(moved.x(), moved.y()) >= dragStartDistance)
            m_dragging = true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Judged by where the button is released, not by the furthest point: pulling down 100 and
        // returning to 20 leaves the sheet open.
        const bool wasDragging = m_dragging || dragDismisses(mouse->position() - m_pressAt);
        // The drag state is reset before dismiss(), which may set off the removal of this sheet.
        m_pressing = false;
        m_dragging = false;
        if (wasDragging && dragDismisses(mouse->position() - m_pressAt))
            dismiss();
        break;
    }
    default:
        break;
    }
    // The watched events are not consumed, so the header still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void ChatSheetView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}

void ChatSheetView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

// Runs at the end of the constructor and on every resize. There is no QLayout because the pieces
// overlap: the content keeps the full height and scrolls beneath the fade and header.
void ChatSheetView::layoutChildren() {
    if (m_content)
        m_content->setGeometry(rect());
    if (m_fade)
        m_fade->setGeometry(0, 0, width(), fadeHeight());
    if (m_header)
        m_header->setGeometry(0, 0, width(), m_header->sizeHint().height());
}

/*
 * Draws the queue model's messages as cards in a vertical layout and turns clicks on them into
 * calls on the model. The flow is one way: a click calls the model, the model's change signal runs
 * refresh(), and refresh() throws the cards away and builds new ones. The widgets hold no state
 * that must survive this; even the expansion of a text is read back from the model. The stack
 * keeps a reference to the model and the click handlers use it, so the model must outlive the
 * stack.
 */
#include "chat/views/MessageQueueStack.h"

#include "chat/ChatQueueModel.h"
#include "ui/Appearance.h"
#include "ui/ClampedText.h"
#include "ui/FocusRing.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Measuring and painting of the message text both take the font from here; with two different
// fonts the line breaks and row heights would no longer match what is drawn.
QFont textFont() {
    return PulseFont::makeSystem(14, QFont::Normal);
}

// A 36-point square: the image filling it, or a plain square when the file
// cannot be read.
class Thumbnail : public QWidget {
public:
    // The file is read once, here, and the full image is kept; painting scales it down each time.
    // A file that cannot be read leaves the image null, which paintEvent() takes as the sign for
    // the plain square.
    Thumbnail(const QUrl& file, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("queueThumbnail"));
        setFixedSize(36, 36);
        QImageReader reader(file.toLocalFile());
        // Must be set before read(): it applies the orientation stored in the file, so a photo
        // taken sideways is shown upright.
        reader.setAutoTransform(true);
        m_image = reader.read();
    }
    bool readable() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-point inset puts the 1-point outline on pixel centres at ratio 1, so it is
        // neither blurred nor cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_image.isNull()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(PulsePalette::color(PulseColor::PulseSurface3));
            painter.drawRoundedRect(box, 4, 4);
            return;
        }
        QPainterPath clip;
        clip.addRoundedRect(box, 4, 4);
        painter.setClipPath(clip);
        // Scales in device pixels so the picture stays sharp on dense screens, and by expanding,
        // so the shorter side fills the square and the longer one overhangs. A 200 by 100 image at
        // ratio 1 becomes 72 by 36.
        const QImage filled = m_image.scaled(
            size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The middle of the scaled image, in its own pixels. For the 72 by 36 case x is (72 - 36)
        // / 2 = 18, so 18 columns are dropped on either side.
        const QRectF source((filled.width() - width() * devicePixelRatioF()) / 2,
                            (filled.height() - height() * devicePixelRatioF()) / 2,
                            width() * devicePixelRatioF(), height() * devicePixelRatioF());
        painter.drawImage(QRectF(rect()), filled, source);
        // The outline is drawn without the clip, which would otherwise shave off its outer half.
        painter.setClipping(false);
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 4, 4);
    }

private:
    QImage m_image;
};

// "+n": the images not shown.
class CountChip : public QWidget {
public:
    CountChip(qsizetype hidden, QWidget* parent)
        : QWidget(parent)
        , m_text(QStringLiteral("+%1").arg(hidden)) {
        setObjectName(QStringLiteral("queueImageCount"));
        // The text's width plus 8 points on either side, at the height of the thumbnails beside
        // it.
        setFixedSize(QFontMetrics(font()).horizontalAdvance(m_text) + 16, 36);
        setAccessibleName(m_text);
    }
    const QString& text() const { return m_text; }
    // Hides QWidget::font(), so the width set in the constructor and the painted text use the same
    // font without a setFont() call.
    QFont font() const { return PulseFont::makeSystem(12, QFont::DemiBold); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseSurface3));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        painter.setFont(font());
        painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The message's text, two lines at most unless expanded; a click anywhere
// on it (the empty room to its right too) toggles the expansion.
class QueueText : public QWidget {
public:
    // The expansion is fixed for the widget's lifetime. A toggle only calls `onToggle`; the new
    // state shows once the stack has built a new widget from the model.
    QueueText(const QString& text, bool expanded, std::function<void()> onToggle, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
        , m_expanded(expanded)
        , m_onToggle(std::move(onToggle)) {
        setObjectName(QStringLiteral("queueText"));
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Tells layouts that the height depends on the width, since a narrower row may wrap one
        // line into two.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // The one place where the text is broken into lines. heightForWidth() counts them and
    // paintEvent() draws them, so the reserved height fits the painted text at the same width.
    QStringList shownLines(int width) const {
        return ClampedText::lines(m_text, textFont(), width, m_expanded ? 0 : 2);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return int(shownLines(width).size()) * QFontMetrics(textFont()).height();
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    QSize minimumSizeHint() const override { return {40, QFontMetrics(textFont()).height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(textFont());
        painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
        const int lineHeight = QFontMetrics(textFont()).height();
        const QStringList lines = shownLines(width());
        // Centred on the buttons beside it.
        int y = std::max(0, (height() - int(lines.size()) * lineHeight) / 2);
        for (const QString& line : lines) {
            painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             line);
            y += lineHeight;
        }
        if (FocusRing::shows(this))
            FocusRing::paint(painter, QRectF(rect()).adjusted(-2, -2, 2, 2), 4);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a left release inside the text counts, so dragging off it before letting go cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onToggle();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            m_onToggle();
            return;
        }
        // Other keys go to the base class, which leaves them unaccepted so that a parent can still
        // handle them.
        QWidget::keyPressEvent(event);
    }

private:
    QString m_text;
    bool m_expanded;
    std::function<void()> m_onToggle;
};

// A 32-point button: the send arrow on a blue 24-point circle, or the
// remove cross.
class QueueButton : public QAbstractButton {
public:
    // `name` serves as both tooltip and accessible name, as the button paints only a symbol and
    // has no text of its own.
    QueueButton(bool send, const QString& name, QWidget* parent)
        : QAbstractButton(parent)
        , m_send(send) {
        setObjectName(send ? QStringLiteral("queueSend") : QStringLiteral("queueRemove"));
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name);
        setToolTip(name);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF center = QRectF(rect()).center();
        if (m_send) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(PulsePalette::color(PulseColor::PulseBlue));
            painter.drawEllipse(center, 12, 12);
            TemplateImage::paintSymbol(painter, QStringLiteral("arrow.up"), center, 12,
                                       QColor(Qt::white));
        } else {
            TemplateImage::paintSymbol(painter, QStringLiteral("xmark"), center, 12,
                                       PulsePalette::color(PulseColor::PulseInkMute));
        }
        if (FocusRing::shows(this))
            FocusRing::paint(painter, QRectF(rect()), 16);
    }
    // Limits clicks to the middle 24 points of the 32-point widget: a square for the cross, the
    // blue circle for the arrow.
    bool hitButton(const QPoint& pos) const override {
        if (!m_send)
            return QRectF(4, 4, 24, 24).contains(pos);
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        // Compares squared distances, 144 being the circle's radius of 12 squared. With the centre
        // at (16, 16), the point (4, 16) gives 144 and hits, while (7, 7) gives 81 + 81 = 162 and
        // misses.
        return d.x() * d.x() + d.y() * d.y() <= 144;
    }

private:
    bool m_send;
};

// A row's rounded "PulseSurface2" card.
class QueueRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

MessageQueueStack::MessageQueueStack(ChatQueueModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_rows(new QVBoxLayout(this)) {
    m_rows->setContentsMargins(14, 0, 14, 8);
    m_rows->setSpacing(4);
    connect(&model, &ChatQueueModel::changed, this, &MessageQueueStack::refresh);
    Appearance::current().followColorScheme(this);
    // The signal reports only later changes, so messages already queued need this first build.
    refresh();
}

// Reads the layout and not the child widgets: rows that refresh() has retired are still children
// until they are deleted, but have already left the layout.
QList<QWidget*> MessageQueueStack::rows() const {
    QList<QWidget*> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget* row = m_rows->itemAt(i)->widget())
            out.append(row);
    }
    return out;
}

// Rebuilds all rows from the model. Whatever a new row should look like must come from the model,
// since nothing is carried over from the old row.
void MessageQueueStack::refresh() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop because a change may be announced from within a
            // click handler of one of these very widgets. Hiding them at once keeps the old rows
            // from showing beside the new ones in the meantime.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting it does not delete the
        // widget it held.
        delete item;
    }
    const auto& queue = m_model.rows();
    const bool sendable = m_model.sendable();
    for (const PendingMessage& message : queue) {
        // Finds the message's index by its id; the send button needs it as the number of messages
        // ahead of this one.
        int position = 0;
        for (int i = 0; i < queue.size(); ++i) {
            if (queue[i].id == message.id) {
                position = i;
                break;
            }
        }
        auto* row = new QueueRow(this);
        row->setObjectName(QStringLiteral("queuedRow"));
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(12, 10, 8, 10);
        column->setSpacing(4);
        if (!message.localImages.isEmpty()) {
            auto* strip = new QHBoxLayout();
            strip->setSpacing(4);
            // With six images four thumbnails are shown and the chip reads "+2"; with exactly four
            // there is no chip.
            const qsizetype shown = std::min<qsizetype>(message.localImages.size(), maxThumbnails);
            for (qsizetype i = 0; i < shown; ++i)
                strip->addWidget(new Thumbnail(message.localImages[i].fileURL, row));
            if (message.localImages.size() > maxThumbnails)
                strip->addWidget(new CountChip(message.localImages.size() - maxThumbnails, row));
            // Takes up the spare width so the thumbnails stay together on the left.
            strip->addStretch(1);
            column->addLayout(strip);
        }
        auto* line = new QHBoxLayout();
        line->setSpacing(8);
        if (!message.text.isEmpty()) {
            // The handler keeps a copy of the id, as the loop's reference to the message would be
            // no use by the time of a click.
            const QUuid id = message.id;
            line->addWidget(new QueueText(
                                message.text, m_model.expandedRowIDs().contains(id),
                                [this, id] { m_model.toggleExpanded(id); }, row),
                            1);
        } else {
            // Without a text the stretch takes its place and keeps the buttons at the right edge.
            line->addStretch(1);
        }
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(6);
        if (sendable) {
            // The label says what else goes along: the first row sends itself alone, the third has
            // position 2 and reads "Send this message and 2 before it".
            auto* sendButton = new QueueButton(
                true,
                position == 0 ? tr("Send this message")
                              : tr("Send this message and %1 before it").arg(position),
                row);
            // Sending goes by position, which is right only for the queue this row was built from;
            // the rebuild on each change signal renews it.
            connect(sendButton, &QAbstractButton::clicked, this,
                    [this, position] { m_model.send(position); });
            buttons->addWidget(sendButton);
        }
        auto* removeButton = new QueueButton(false, tr("Remove from queue"), row);
        // Removal goes by id, so it does not depend on where the message stands in the queue.
        connect(removeButton, &QAbstractButton::clicked, this,
                [this, id = message.id] { m_model.remove(id); });
        buttons->addWidget(removeButton);
        line->addLayout(buttons);
        column->addLayout(line);
        m_rows->addWidget(row);
    }
    // An empty queue hides the whole stack, so its margins take no room in the parent's layout.
    setVisible(!queue.isEmpty());
}

/*
 * Shows a day's messages as a scrolling column of bubbles, building widgets for rows near the view
 * and keeping just a height for the others. Model signals edit m_rows and lead to a layout:
 * layoutRows gives the rows their tops in content coordinates, sets the scroll bar and builds what
 * came near, then placeWidgets moves the widgets to those tops less the scroll value. Scrolling
 * enters at scrollContentsBy and returns to layoutRows when a built row's real height differs from
 * its estimate. m_followEnd decides whether a layout ends at the bottom or holds the first visible
 * row still.
 */
#include "chat/views/ChatMessageList.h"

#include "chat/ChatDayModel.h"
#include "chat/ChatScreenModel.h"
#include "chat/tools/views/TypingBubble.h"
#include "chat/views/ChatMotion.h"
#include "chat/views/MessageBubble.h"
#include "ui/Appearance.h"
#include "ui/PulsePalette.h"
#include "ui/TopFade.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace {

constexpr int sideInset = 14;
constexpr int topBottomInset = 14;

// The loading row: a spinner in the palette's blue, centred, read as one
// element.
class LoadingRow : public QWidget {
public:
    explicit LoadingRow(QWidget* parent)
        : QWidget(parent)
        , m_timer(new QTimer(this)) {
        setAccessibleName(ChatMessageList::tr("Loading today's chat history"));
        m_timer->setInterval(80);
        connect(m_timer, &QTimer::timeout, this, [this] {
            // Twelve steps of 80 ms make one turn in 960 ms.
            m_step = (m_step + 1) % 12;
            update();
        });
    }
    // 46 pixels high: 14 above, a band of 20 that holds the 18 pixel circle one pixel down, and 12
    // below.
    QSize sizeHint() const override { return {40, 14 + 20 + 12}; }

protected:
    // The timer runs while the row is shown, so a hidden spinner causes no wakeups.
    void showEvent(QShowEvent*) override { m_timer->start(); }
    void hideEvent(QHideEvent*) override { m_timer->stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(width() / 2.0 - 9, 14 + 1, 18, 18);
        QPen pen(PulsePalette::color(PulseColor::PulseBlue), 2.4, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // Angles are in sixteenths of a degree and a negative start turns clockwise: step 3 starts
        // at -90 degrees. The arc spans 270 degrees, which leaves a quarter open.
        painter.drawArc(circle, -m_step * 30 * 16, 270 * 16);
    }

private:
    QTimer* m_timer;
    int m_step = 0;
};

// A row or card may go while one of its own buttons is still handling the
// click that made it go: it is hidden now and deleted once that is over.
void retire(QWidget* widget) {
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

// A widget that wraps its content has a height that depends on the width, which its size hint does
// not reflect.
int heightOf(const QWidget* widget, int width) {
    if (widget->hasHeightForWidth())
        return widget->heightForWidth(width);
    return widget->sizeHint().height();
}

} // namespace

ChatMessageList::ChatMessageList(ChatScreenModel* model, MessageImages* images, QString imageFolder,
                                 URLOpener* opener, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_images(images)
    , m_imageFolder(std::move(imageFolder))
    , m_opener(opener)
    , m_loading(new LoadingRow(viewport()))
    , m_typing(new TypingBubble(viewport())) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // The viewport draws the screen's background itself, so a scroll (and
    // the list following a streamed answer's end) moves what is drawn
    // instead of drawing it all again.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Nothing behind it is drawn again for it, so a new colour scheme draws
    // it all again here.
    Appearance::current().followColorScheme(viewport());
    m_loading->hide();
    m_typing->hide();
    m_typing->setAccessibleName(tr("Typing…"));
    verticalScrollBar()->setSingleStep(24);
    // A scroll by the user decides whether the list goes on following the end: with a maximum of
    // 1000, a value of 996 still follows and 995 does not. Layouts and running animations pass
    // through values that say nothing about the user's wish, so they are left out, and whoever
    // starts an animation sets the flag itself.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_inLayout && !(m_scroll && m_scroll->state() == QAbstractAnimation::Running))
            m_followEnd = value >= maxScroll() - 4;
    });
}

ChatMessageList::~ChatMessageList() = default;

void ChatMessageList::setDayModel(ChatDayModel* model) {
    // The old model may live on, and its signals would edit rows that now belong to another day.
    if (m_dayModel)
        disconnect(m_dayModel, nullptr, this, nullptr);
    m_dayModel = model;
    m_followEnd = true;
    m_loadingRoom = 0;
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &ChatMessageList::resetRows);
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { rowsInserted(first, last); });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { rowsRemoved(first, last); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top, const QModelIndex& bottom) {
                    rowsChanged(top.row(), bottom.row());
                });
    }
    resetRows();
}

void ChatMessageList::setDayCard(QWidget* card, qreal entryScale) {
    // The same card again must not be retired or replay its entrance. Null is a valid card: the
    // old one goes and the next layout closes the gap.
    if (card == m_dayCard)
        return;
    retire(m_dayCard);
    m_dayCard = card;
    if (card) {
        card->setParent(viewport());
        card->show();
        ChatMotion::enter(card, {150, entryScale});
    }
    scheduleLayout();
}

void ChatMessageList::setLoading(bool loading) {
    // Compares with what was last asked for, not with what is visible, since the row stays visible
    // while it fades out.
    if (loading == m_loadingWanted)
        return;
    m_loadingWanted = loading;
    if (loading) {
        // The row itself takes up this space again, so keeping the room as well would count it
        // twice.
        m_loadingRoom = 0;
        m_loading->show();
        ChatMotion::enter(m_loading, {150});
        scheduleLayout();
        return;
    }
    // The row keeps its place while it fades, then the list closes up.
    QPointer<ChatMessageList> self = this;
    ChatMotion::leave(m_loading, {150}, [self] {
        // Loading may have been asked for again during the fade, and the row must then stay.
        if (!self || self->m_loadingWanted)
            return;
        // The rows below stay where they are: the row's room stays.
        if (!self->m_loading->isHidden())
            self->m_loadingRoom = heightOf(self->m_loading, self->columnWidth()) + sectionSpacing;
        self->m_loading->hide();
        self->scheduleLayout();
    });
}

void ChatMessageList::setTyping(bool typing) {
    // isHidden tells whether the row itself was hidden, so this also holds while the whole list is
    // not on screen.
    if (typing == !m_typing->isHidden())
        return;
    // The typing row is made again each time it comes, so its pulse starts
    // over.
    if (typing) {
        retire(m_typing);
        m_typing = new TypingBubble(viewport());
        m_typing->setAccessibleName(tr("Typing…"));
    }
    m_typing->setVisible(typing);
    scheduleLayout();
}

void ChatMessageList::setTopInset(int inset) {
    m_topInset = inset;
    scheduleLayout();
}

// Rows start with an id and no bubble; layoutRows estimates their heights and builds those near
// the view. While the list is hidden that call does nothing, and showEvent catches up, ending at
// the bottom because m_followEnd is set.
void ChatMessageList::resetRows() {
    for (Row& row : m_rows)
        retire(row.bubble);
    m_rows.clear();
    m_rowOf.clear();
    const int count = m_dayModel ? m_dayModel->rowCount() : 0;
    m_rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        Row row;
        row.id = m_dayModel->data(m_dayModel->index(i), ChatDayModel::IdRole).toString();
        m_rowOf.insert(row.id, i);
        m_rows.append(row);
    }
    m_followEnd = true;
    // With no earlier height to compare against, a shorter new day does not count as rows
    // shrinking, which would leave room under the end.
    m_naturalHeight = 0;
    m_endRoom = 0;
    layoutRows();
    scrollToEnd();
}

void ChatMessageList::rowsInserted(int first, int last) {
    // Going upwards puts each new row at its final index. The rows after them shift, so the id map
    // is built again from scratch.
    for (int i = first; i <= last; ++i) {
        Row row;
        row.id = m_dayModel->data(m_dayModel->index(i), ChatDayModel::IdRole).toString();
        m_rows.insert(i, row);
    }
    m_rowOf.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows[i].id, i);
    scheduleLayout();
}

void ChatMessageList::rowsRemoved(int first, int last) {
    // Going downwards keeps the indexes still to be removed valid: for 2 to 4 it takes 4, then 3,
    // then 2.
    for (int i = last; i >= first && i < m_rows.size(); --i)
        retire(m_rows.takeAt(i).bubble);
    m_rowOf.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows[i].id, i);
    scheduleLayout();
}

void ChatMessageList::rowsChanged(int first, int last) {
    for (int i = std::max(0, first); i <= last && i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        if (!row.bubble) {
            // Its estimate is made again when it is laid out.
            row.height = -1;
            continue;
        }
        // A bubble is measured again only when setInput reports a change, so an update that alters
        // nothing shown keeps the known height.
        const UIMessage message =
            m_dayModel->data(m_dayModel->index(i), ChatDayModel::MessageRole).value<UIMessage>();
        if (row.bubble->setInput(m_model->bubbles().bubbleInput(message)))
            row.measured = false;
    }
    scheduleLayout();
}

// Covers every built row, including those just outside the view. Rows without a bubble are
// skipped, because build reads their current input when they come near.
void ChatMessageList::refreshVisibleRows() {
    if (!m_dayModel)
        return;
    bool changed = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        if (!row.bubble)
            continue;
        const UIMessage message =
            m_dayModel->data(m_dayModel->index(i), ChatDayModel::MessageRole).value<UIMessage>();
        if (row.bubble->setInput(m_model->bubbles().bubbleInput(message))) {
            row.measured = false;
            changed = true;
        }
    }
    if (changed)
        scheduleLayout();
}

void ChatMessageList::scheduleLayout() {
    if (m_layoutScheduled)
        return;
    // Requests made before the queued call runs share one layout. The flag is cleared before
    // layoutRows starts, so a change that comes up during the layout can queue another.
    m_layoutScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutScheduled = false;
            layoutRows();
        },
        Qt::QueuedConnection);
}

int ChatMessageList::columnWidth() const {
    // A viewport 400 wide gives 372; the floor of 40 keeps the width usable in a very narrow
    // window.
    return std::max(40, viewport()->width() - 2 * sideInset);
}

int ChatMessageList::maxScroll() const {
    return std::max(0, m_contentHeight - viewport()->height());
}

int ChatMessageList::rowTop(const QString& messageId) const {
    const int i = m_rowOf.value(messageId, -1);
    return i < 0 ? -1 : m_rows[i].top;
}

void ChatMessageList::layoutRows() {
    // Rows are measured for the width they are shown at: nothing before the
    // list is on screen.
    if (m_inLayout || !isVisible())
        return;
    // Setting the scroll bar below calls back into scrollContentsBy and the valueChanged handler.
    // The flag makes both stand aside until the rows are settled.
    m_inLayout = true;
    const int width = columnWidth();
    const DayState* day = m_model->shownDayState();
    // Unless it follows the end, the list keeps the first visible row where
    // it is while rows above it change height.
    QString anchorId;
    int anchorOffset = 0;
    const int value = verticalScrollBar()->value();
    for (const Row& row : m_rows) {
        // The first row that reaches below the scroll value is the anchor. With a row at 300, 120
        // high, and a value of 340 the offset is 40; if that row moves to 350, the bar goes to 390
        // and the row stays put on screen.
        if (row.top + std::max(0, row.height) > value) {
            anchorId = row.id;
            anchorOffset = value - row.top;
            break;
        }
    }
    // A row that shrinks (a card that loses a row) while the list shows its
    // end would pull everything above it down, and so would what goes from
    // under the end (a chip under the last message, which leaves the list
    // taller in a window of the same size): room under the end keeps the
    // first visible row in place instead, for as long as the list keeps its
    // width, the window keeps its size and the end has not grown past it.
    const int viewportHeight = viewport()->height();
    const QSize windowSize = window()->size();
    // A different viewport height in an unchanged window means that something beside the list came
    // or went, which still counts as the same frame.
    const bool sameFrame = width == m_roomWidth && (viewportHeight == m_roomViewportHeight ||
                                                    windowSize == m_roomWindowSize);
    const bool endLeft = sameFrame && viewportHeight > m_roomViewportHeight;
    const int lastNatural = m_naturalHeight;
    if (!sameFrame)
        m_endRoom = 0;
    // Building a row replaces its estimate with a real height, which moves the rows below and may
    // bring others near. The passes repeat until no height changes, with a limit so that the
    // layout ends in any case.
    for (int pass = 0; pass < 4; ++pass) {
        int y = m_topInset + topBottomInset + m_loadingRoom;
        bool first = true;
        // Stacks a block under the previous one and returns its top. The spacing goes before each
        // block but the first, so hidden parts leave no gap.
        auto place = [&](int height) {
            if (!first)
                y += sectionSpacing;
            first = false;
            const int top = y;
            y += height;
            return top;
        };
        if (!m_loading->isHidden())
            m_loadingTop = place(heightOf(m_loading, width));
        if (m_dayCard && !m_dayCard->isHidden())
            m_dayCardTop = place(heightOf(m_dayCard, width));
        for (int i = 0; i < m_rows.size(); ++i) {
            Row& row = m_rows[i];
            // Heights are kept per width, so an unchanged row costs nothing here. A row without a
            // bubble keeps its estimate or its last measured height until the width changes or
            // rowsChanged resets it to -1.
            if (row.bubble && (!row.measured || row.width != width)) {
                row.height = row.bubble->heightForWidth(width);
                row.measured = true;
                row.width = width;
            } else if (!row.bubble && (row.height < 0 || row.width != width)) {
                const UIMessage message =
                    m_dayModel->data(m_dayModel->index(i), ChatDayModel::MessageRole)
                        .value<UIMessage>();
                row.height = MessageBubble::estimatedHeight(message, width, day);
                row.measured = false;
                row.width = width;
            }
            row.top = place(row.height);
        }
        if (!m_typing->isHidden())
            m_typingTop = place(heightOf(m_typing, width));
        place(1); // the bottom anchor
        m_contentHeight = y + topBottomInset;
        // Once the rows scroll, the list keeps them in place itself (at the
        // end, or at the first one shown): the loading row's room can go.
        if (m_loadingRoom > 0 && m_contentHeight - m_loadingRoom > viewport()->height()) {
            // The tops were computed with the room included, so they move up together.
            // m_loadingTop needs no change: while there is room, the loading row is hidden.
            for (Row& row : m_rows)
                row.top -= m_loadingRoom;
            m_dayCardTop -= m_loadingRoom;
            m_typingTop -= m_loadingRoom;
            m_contentHeight -= m_loadingRoom;
            m_loadingRoom = 0;
        }
        // Taken before the room under the end is added, so that the next layout compares content
        // with content.
        m_naturalHeight = m_contentHeight;
        if (sameFrame && m_followEnd &&
            (m_contentHeight < lastNatural || endLeft || m_endRoom > 0)) {
            // With a viewport of 600, content of 1000 and a value of 400, a last row that loses 50
            // leaves 950 and would pull the view to 350. The anchor still asks for 400, so the
            // room becomes 400 - 350 = 50. If the end then grows by 30, the room falls to 20, and
            // it reaches 0 once the content has caught up.
            const int i = m_rowOf.value(anchorId, -1);
            const int keep = i >= 0 ? m_rows[i].top + anchorOffset : value;
            m_endRoom = std::max(0, keep - std::max(0, m_contentHeight - viewport()->height()));
        }
        m_contentHeight += m_endRoom;

        QScrollBar* bar = verticalScrollBar();
        bar->setPageStep(viewport()->height());
        // The range comes before the value, which would otherwise be clamped to the old range.
        // Both come before buildVisibleRows, which reads the bar to find what is near.
        bar->setRange(0, maxScroll());
        if (m_followEnd) {
            bar->setValue(maxScroll());
        } else if (const int i = m_rowOf.value(anchorId, -1); i >= 0) {
            bar->setValue(m_rows[i].top + anchorOffset);
        }
        if (!buildVisibleRows())
            break;
    }
    // Remembered for the next layout's sameFrame test.
    m_roomWidth = width;
    m_roomViewportHeight = viewportHeight;
    m_roomWindowSize = windowSize;
    placeWidgets();
    m_inLayout = false;
}

MessageBubble* ChatMessageList::build(int i) {
    auto* bubble = new MessageBubble(m_model, m_images, m_imageFolder, m_opener, viewport());
    const UIMessage message =
        m_dayModel->data(m_dayModel->index(i), ChatDayModel::MessageRole).value<UIMessage>();
    // The input goes in before the bubble is measured by the caller. The height of 10 below is a
    // placeholder until placeWidgets sets the real geometry.
    bubble->setInput(m_model->bubbles().bubbleInput(message));
    bubble->installEventFilter(this);
    bubble->resize(columnWidth(), 10);
    bubble->show();
    return bubble;
}

// Builds rows within buildMargin of the view and drops those beyond keepMargin. keepMargin must
// not be the smaller one, or a row between the two would be built and dropped by turns. Returns
// true when a real height differs from the one used for the layout, which means the tops below it
// are out of date.
bool ChatMessageList::buildVisibleRows() {
    if (!m_dayModel)
        return false;
    const int value = verticalScrollBar()->value();
    const int top = value - buildMargin;
    const int bottom = value + viewport()->height() + buildMargin;
    const int keepTop = value - keepMargin;
    const int keepBottom = value + viewport()->height() + keepMargin;
    const int width = columnWidth();
    bool changed = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        const int rowBottom = row.top + std::max(0, row.height);
        if (!row.bubble && rowBottom >= top && row.top <= bottom) {
            row.bubble = build(i);
            const int height = row.bubble->heightForWidth(width);
            changed = changed || height != row.height;
            row.height = height;
            row.width = width;
            row.measured = true;
        } else if (row.bubble && (rowBottom < keepTop || row.top > keepBottom)) {
            // Far from view: the widget goes, its measured height stays.
            retire(std::exchange(row.bubble, nullptr));
        }
    }
    return changed;
}

void ChatMessageList::placeWidgets() {
    // Tops are in content coordinates, so each widget sits at its top less this value. Going from
    // 100 to 130 scrolls the viewport's pixels and children by -30, and the geometry set
    // afterwards corrects whatever a layout moved.
    const int value = verticalScrollBar()->value();
    const int width = columnWidth();
    // Every widget moves by the same amount: the pixels move with them, and
    // only what comes into view (and what changed) is drawn.
    if (const int moved = std::exchange(m_placedAt, value) - value; moved != 0)
        viewport()->scroll(0, moved);
    if (!m_loading->isHidden())
        m_loading->setGeometry(sideInset, m_loadingTop - value, width, heightOf(m_loading, width));
    if (m_dayCard && !m_dayCard->isHidden())
        m_dayCard->setGeometry(sideInset, m_dayCardTop - value, width, heightOf(m_dayCard, width));
    for (const Row& row : m_rows)
        if (row.bubble)
            row.bubble->setGeometry(sideInset, row.top - value, width, row.height);
    if (!m_typing->isHidden())
        m_typing->setGeometry(sideInset, m_typingTop - value, width, heightOf(m_typing, width));
    // The scroll moved the fade with the rows: it goes back to the top, over
    // any row built since.
    if (m_topFade) {
        m_topFade->setGeometry(0, 0, viewport()->width(), m_topFadeHeight);
        m_topFade->raise();
    }
}

void ChatMessageList::setTopFade(int height) {
    // A height of zero or less removes the fade; a positive one creates it once and afterwards
    // just resizes it through placeWidgets.
    m_topFadeHeight = std::max(0, height);
    if (m_topFadeHeight > 0 && !m_topFade) {
        m_topFade = new TopFade(viewport());
        m_topFade->show();
    } else if (m_topFadeHeight == 0) {
        delete std::exchange(m_topFade, nullptr);
    }
    placeWidgets();
}

void ChatMessageList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // The viewport is marked as painting opaquely, so the whole exposed area has to be filled here
    // or old pixels would remain.
    painter.fillRect(event->rect(), PulsePalette::color(PulseColor::PulseBg));
}

void ChatMessageList::scrollContentsBy(int, int) {
    // layoutRows builds and places the rows itself once the bar is set.
    if (m_inLayout)
        return;
    if (buildVisibleRows())
        layoutRows();
    else
        placeWidgets();
}

bool ChatMessageList::viewportEvent(QEvent* event) {
    // A child whose size hint changes posts this to its parent without saying which child it was,
    // so all built rows are measured again.
    if (event->type() == QEvent::LayoutRequest) {
        for (Row& row : m_rows)
            if (row.bubble)
                row.measured = false;
        scheduleLayout();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool ChatMessageList::eventFilter(QObject* watched, QEvent* event) {
    // Here a bubble's own content asks for a new layout, so its row alone is out of date. The
    // event still goes on to the bubble. A bubble that was retired after its row was removed may
    // find no index.
    if (event->type() == QEvent::LayoutRequest) {
        if (auto* bubble = qobject_cast<MessageBubble*>(watched)) {
            const int i = m_rowOf.value(bubble->messageId(), -1);
            if (i >= 0)
                m_rows[i].measured = false;
            scheduleLayout();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void ChatMessageList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Done at once rather than queued, so the rows are not painted at the old width first.
    layoutRows();
}

void ChatMessageList::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Layouts asked for while the list was hidden were skipped; this makes up for them.
    layoutRows();
}

void ChatMessageList::wheelEvent(QWheelEvent* event) {
    if (isSwiping())
        return; // the list holds still while a row is swiped
    QAbstractScrollArea::wheelEvent(event);
}

bool ChatMessageList::isSwiping() const {
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Row& row) { return row.bubble && row.bubble->isSwiping(); });
}

MessageBubble* ChatMessageList::bubble(const QString& messageId) const {
    const int i = m_rowOf.value(messageId, -1);
    // Null for an unknown id and also for a row too far from view to have a widget.
    return i < 0 ? nullptr : m_rows[i].bubble;
}

QList<MessageBubble*> ChatMessageList::builtRows() const {
    QList<MessageBubble*> rows;
    for (const Row& row : m_rows)
        if (row.bubble)
            rows.append(row.bubble);
    return rows;
}

void ChatMessageList::scrollToEnd() {
    // An animation left running would move the bar away again.
    if (m_scroll)
        m_scroll->stop();
    m_followEnd = true;
    if (m_layoutScheduled || m_inLayout)
        return; // the pending layout ends at the bottom
    verticalScrollBar()->setValue(maxScroll());
}

void ChatMessageList::animateTo(int value, int ms) {
    if (!m_scroll) {
        m_scroll = new QVariantAnimation(this);
        connect(m_scroll, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
    }
    m_scroll->stop();
    // Starting from the bar's present value lets a scroll that is redirected midway go on without
    // a jump.
    m_scroll->setStartValue(verticalScrollBar()->value());
    m_scroll->setEndValue(value);
    m_scroll->setDuration(ms);
    m_scroll->setEasingCurve(QEasingCurve::InOutQuad);
    m_scroll->start();
}

void ChatMessageList::scrollToBottom(bool animated, int delayMs) {
    if (delayMs > 0) {
        // The list is the timer's context, so nothing is called if it is destroyed first.
        // Following the end begins when the delay is over, not when it is asked for.
        QTimer::singleShot(delayMs, this, [this, animated] { scrollToBottom(animated, 0); });
        return;
    }
    if (!animated || Appearance::current().reduceMotion()) {
        scrollToEnd();
        return;
    }
    // Set by hand, because the valueChanged handler ignores values from a running animation.
    m_followEnd = true;
    if (verticalScrollBar()->value() != maxScroll())
        animateTo(maxScroll(), 250);
}

bool ChatMessageList::scrollToAnchor(const QString& anchor, bool animated) {
    // The id is what stands before "#part": "abc#part2" gives "abc", and an anchor without that
    // mark is taken whole.
    const QString id = anchor.section(QStringLiteral("#part"), 0, 0);
    const int i = m_rowOf.value(id, -1);
    if (i < 0)
        return false;
    if (m_scroll)
        m_scroll->stop();
    // Otherwise layoutRows below would send the bar back to the end.
    m_followEnd = false;
    const int viewHeight = viewport()->height();
    // Build the row first, so its part's place is known.
    verticalScrollBar()->setValue(std::clamp(m_rows[i].top - viewHeight / 2, 0, maxScroll()));
    layoutRows();
    // The middle of the row serves when the bubble has no rectangle for the anchor.
    int centre = m_rows[i].top + m_rows[i].height / 2;
    if (m_rows[i].bubble)
        if (const auto rect = m_rows[i].bubble->anchorRect(anchor))
            centre = m_rows[i].top + rect->center().y();
    // Centres the part in the view: a row at 900 with its part centred at 60 gives 960, and a view
    // 600 high scrolls to 660, kept within the bar's range.
    const int target = std::clamp(centre - viewHeight / 2, 0, maxScroll());
    if (animated && !Appearance::current().reduceMotion())
        animateTo(target, 280);
    else
        verticalScrollBar()->setValue(target);
    return true;
}

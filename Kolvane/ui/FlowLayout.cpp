/*
 * Wraps items into rows, greedily, at their size hints. Measuring and placing both start from
 * itemSizes(): sizeForWidth() adds up the room the rows need, and placements() walks the same
 * sizes to produce the rectangles that setGeometry() hands to the items. The two walks must break
 * rows by the same rule, or the height reported through heightForWidth() would not match the rows
 * laid out.
 */
#include "ui/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <limits>

FlowLayout::FlowLayout(int spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items. takeAt(0) returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int FlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::spacing() const {
    return m_spacing;
}

void FlowLayout::setSpacing(int spacing) {
    m_spacing = spacing;
    invalidate();
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

// A hidden item yields an invalid QSize rather than being left out, so indexes here keep matching
// m_items.
QList<QSize> FlowLayout::itemSizes() const {
    QList<QSize> sizes;
    sizes.reserve(m_items.size());
    for (QLayoutItem* item : m_items) {
        // Hidden widgets take no place, as in Qt's own layouts.
        sizes.append(item->isEmpty() ? QSize() : item->sizeHint());
    }
    return sizes;
}

QSize FlowLayout::sizeForWidth(int width) const {
    const qint64 available = width < 0 ? std::numeric_limits<qint64>::max() : width;
    qint64 x = 0;
    int rowHeight = 0;
    int finishedHeight = 0;
    qint64 widestRow = 0;
    for (const QSize& size : itemSizes()) {
        if (!size.isValid())
            continue;
        // With spacing 8 and width 100, items of 40x20, 50x30 and 30x10 put the first two in one
        // row (48 + 50 = 98). The third would reach 136, so it wraps, and the height is 30 + 8 +
        // 10 = 48.
        if (x > 0 && x + size.width() > available) {
            finishedHeight += rowHeight + m_spacing;
            widestRow = std::max(widestRow, x - m_spacing);
            x = 0;
            rowHeight = 0;
        }
        x += size.width() + m_spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    const int height = finishedHeight + rowHeight;
    if (width >= 0)
        return {width, height};
    // x still includes the gap after the last item, so it is taken off; the 0 covers a layout with
    // nothing to show, where that would go negative.
    return {int(std::max<qint64>({widestRow, x - m_spacing, 0})), height};
}

QList<QRect> FlowLayout::placements(const QRect& bounds) const {
    QList<QRect> rects;
    int x = bounds.left();
    int y = bounds.top();
    int rowHeight = 0;
    const int right = bounds.left() + bounds.width();
    for (const QSize& size : itemSizes()) {
        if (!size.isValid()) {
            // A null rectangle holds the hidden item's place, as setGeometry() pairs rectangles
            // with items by index.
            rects.append(QRect());
            continue;
        }
        if (x > bounds.left() && x + size.width() > right) {
            x = bounds.left();
            y += rowHeight + m_spacing;
            rowHeight = 0;
        }
        rects.append(QRect(QPoint(x, y), size));
        x += size.width() + m_spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return rects;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // Clamped to 0 because a negative width means unlimited to sizeForWidth() and would give the
    // height of a single row.
    return sizeForWidth(std::max(0, width - margins.left() - margins.right())).height() +
           margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins margins = contentsMargins();
    return sizeForWidth(-1).grownBy(margins);
}

QSize FlowLayout::minimumSize() const {
    // The widest single item: narrower than that, an item must overflow.
    QSize minimum(0, 0);
    for (const QSize& size : itemSizes()) {
        if (size.isValid())
            minimum = minimum.expandedTo(QSize(size.width(), 0));
    }
    const QMargins margins = contentsMargins();
    return minimum.grownBy(margins);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QList<QRect> rects = placements(rect.marginsRemoved(contentsMargins()));
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (rects.at(i).isValid())
            m_items.at(i)->setGeometry(rects.at(i));
    }
}

#include "chat/views/MarkdownText.h"

#include "chat/views/MarkdownBlockBuilder.h"
#include "chat/views/MarkdownTextRun.h"
#include "ui/Appearance.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QLayoutItem>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

MarkdownText::MarkdownText(const Fields& fields, QWidget* parent)
    : QWidget(parent) {
    // A streamed text grows at its foot: only the new part is drawn.
    setAttribute(Qt::WA_StaticContents);
    // An empty text is left unparsed, so that a text set once the font is
    // is read as new rather than as grown from nothing.
    if (fields.text.isEmpty())
        setOpener(fields.opener);
    else
        setFields(fields);
    Appearance::current().followColorScheme(this, [this] {
        for (QWidget* child : findChildren<QWidget*>())
            if (auto* run = dynamic_cast<MarkdownTextRun*>(child))
                run->refresh();
    });
}

void MarkdownText::setOpener(URLOpener* opener) {
    if (opener == m_opener)
        return;
    m_opener = opener;
    // Runs already built keep working, now with the new opener.
    for (QWidget* child : findChildren<QWidget*>())
        if (auto* run = dynamic_cast<MarkdownTextRun*>(child))
            run->setOpener(m_opener);
}

void MarkdownText::setFields(const Fields& fields) {
    setOpener(fields.opener);
    const QString& text = fields.text;
    const std::optional<CheckedText>& checked = fields.checked;
    if (m_parsed && (checked ? checked->print == m_print : m_print.matches(text)))
        return;
    const qsizetype previousSize = m_print.size();
    TextPrint grown;
    bool isGrown = false;
    if (m_parsed && checked) {
        isGrown = checked->grownFrom == m_print;
        grown = checked->print;
    } else if (m_parsed) {
        isGrown = m_print.isGrownInto(text, &grown);
    }
    qsizetype from = 0;
    // The blocks from `from` on, parsed now.
    QList<MarkdownBlock> fresh;
    if (isGrown) {
        m_print = grown;
        // The text grew: the blocks before its last paragraph break stay,
        // and only what follows the break is parsed again. Growing texts
        // stay out of the cache, which would otherwise keep a copy of each.
        from = m_settledBlocks;
        // The earlier text holds no break after the settled part; one may
        // end in its last character.
        const QList<MarkdownParser::Piece> pieces =
            MarkdownParser::splitBlocks(text, m_settledCharacters, previousSize - 1);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString piece = text.mid(pieces[i].start, pieces[i].length);
            if (piece.isEmpty() || MarkdownParser::isListBlock(piece)) {
                m_growing.reset();
                MarkdownParser::appendBlock(piece, fresh);
            } else {
                fresh.append({MarkdownBlock::Kind::paragraph, {m_growing.parse(piece)}});
            }
            if (i + 1 < pieces.size()) {
                m_settledBlocks = from + fresh.size();
                m_settledCharacters = pieces[i + 1].start;
                m_growing.reset();
            }
        }
    } else {
        m_print = checked ? checked->print : TextPrint(text);
        m_growing.reset();
        fresh = *cachedBlocks(text);
        const QList<MarkdownParser::Piece> pieces = MarkdownParser::splitBlocks(text, 0);
        m_settledBlocks =
            std::count_if(pieces.cbegin(), pieces.cend() - 1,
                          [](const MarkdownParser::Piece& piece) { return piece.length > 0; });
        m_settledCharacters = pieces.last().start;
    }
    m_parsed = true;
    m_kept.truncate(from);
    if (m_keptHints.size() > from)
        m_keptHints.resize(from);
    rebuild(from, fresh);
    // The finished blocks keep their parse, to be built again once let go.
    // The blocks after the last break were handed to their runs and are
    // parsed again as the text grows; kept, a streamed answer's last
    // paragraph would share the chat store's buffer.
    for (qsizetype i = from; i < m_settledBlocks; ++i)
        m_kept.append(fresh[i - from]);
}

namespace {

quint64 keptMeasures = 0;

void invalidateTree(QLayout* layout) {
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* nested = layout->itemAt(i)->layout())
            invalidateTree(nested);
}

} // namespace

// Qt carries a change of size up one layout per pass of the event loop and
// leaves nested layouts to the pass that reaches them, so meanwhile the
// layouts above would ask a streamed text for its height at its last
// flush's size: a layout of the whole text each time. Marked stale at once,
// up to the widget that is not in a layout (the row), they ask at the new
// size, which needs none.
void MarkdownText::sizeChanged() {
    updateGeometry();
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (QLayout* layout = widget->layout())
            invalidateTree(layout);
        if (!widget->parentWidget() || !widget->parentWidget()->layout())
            break;
        widget->updateGeometry();
    }
}

// Blocks are rebuilt in place by position, from the first one that may have
// changed, so a streamed answer only redraws and measures its last block.
void MarkdownText::rebuild(qsizetype from, const QList<MarkdownBlock>& blocks) {
    const qsizetype count = from + blocks.size();
    // The blocks from `from` on are measured again below, once.
    m_rebuilding = true;
    qsizetype changed = std::min(from, count);
    if (m_items.size() > count) {
        while (m_items.size() > count) {
            QWidget* gone = m_items.takeLast();
            m_listHeights.remove(gone);
            delete gone;
        }
        while (m_pages.size() * blocksPerPage >= m_items.size() + blocksPerPage)
            delete m_pages.takeLast();
        // The last block left is placed again, and with it its page, which
        // ends there now.
        changed = std::min(changed, std::max<qsizetype>(m_items.size() - 1, 0));
    }
    changed = std::min(changed, m_items.size());
    m_footInSight.reset();
    for (qsizetype i = from; i < count; ++i)
        buildItem(i, blocks[i - from]);
    m_rebuilding = false;
    blocksChanged(changed);
    placeBlocks();
    sizeChanged();
    scheduleLiveCheck();
}

// Makes or updates the widget of block `i`.
QWidget* MarkdownText::buildItem(qsizetype i, const MarkdownBlock& block) {
    QWidget* item = i < m_items.size() ? m_items[i] : nullptr;
    if (item && !MarkdownBlockBuilder::fits(item, block)) {
        m_listHeights.remove(item);
        delete item;
        item = nullptr;
    }
    if (!item) {
        if (block.kind == MarkdownBlock::Kind::bullets) {
            item = MarkdownBlockBuilder::makeList(pageFor(i));
            // Its items are laid out at the column's width from the start.
            if (width() > 0)
                item->resize(width(), 0);
        } else {
            QWidget* page = pageFor(i);
            MarkdownTextRun* run = takeSpareRun(page);
            if (!run)
                run = MarkdownBlockBuilder::makeParagraph(m_opener, page);
            // Given the column's width before its text, a new block is
            // laid out once, at that width, and shown at the size it
            // is then placed at rather than first at its unwrapped size.
            if (width() > 0)
                run->resize(width(), 0);
            // Added at the foot of a column whose foot is in sight (a
            // streamed answer followed as it grows): drawn at once.
            if (footInSight())
                run->keepGlyphsOfFirstLayout();
            // A block that changes by itself (a new colour scheme or
            // font) is measured and placed again from where it is.
            run->setOnResize([this, i] {
                if (m_rebuilding || keepsItsSize(i))
                    return;
                blocksChanged(i);
                placeBlocks();
                sizeChanged();
            });
            item = run;
        }
        if (i < m_items.size())
            m_items[i] = item;
        else
            m_items.append(item);
        m_builtBlocks.append(i);
    }
    MarkdownBlockBuilder::fill(item, block, m_opener, i < m_settledBlocks);
    if (MarkdownBlockBuilder::isList(item))
        m_listHeights.insert(item, -1);
    return item;
}

bool MarkdownText::footInSight() const {
    if (!m_footInSight) {
        const QRect shown = visibleRegion().boundingRect();
        m_footInSight = !shown.isEmpty() && shown.bottom() >= height() - 1;
    }
    return *m_footInSight;
}

MarkdownTextRun* MarkdownText::takeSpareRun(QWidget* page) {
    m_spareRuns.removeIf([](const QPointer<MarkdownTextRun>& run) { return !run; });
    for (qsizetype i = m_spareRuns.size() - 1; i >= 0; --i) {
        if (m_spareRuns[i]->parentWidget() == page) {
            MarkdownTextRun* run = m_spareRuns.takeAt(i);
            run->setOpener(m_opener);
            return run;
        }
    }
    return nullptr;
}

QWidget* MarkdownText::pageFor(qsizetype index) {
    const qsizetype page = index / blocksPerPage;
    while (m_pages.size() <= page) {
        auto* added = new QWidget(this);
        added->setAttribute(Qt::WA_StaticContents);
        // A list's rows ask its page for room when they change.
        added->installEventFilter(this);
        added->show();
        m_pages.append(added);
    }
    return m_pages[page];
}

const QList<int>& MarkdownText::bottomsAt(int width) const {
    auto found = m_bottoms.find(width);
    if (found == m_bottoms.end()) {
        // Layouts ask at a few widths; one that was resized many times
        // keeps only the latest, and the width the blocks are placed at.
        if (m_bottoms.size() >= 8) {
            const QList<int> placed = m_bottoms.value(m_placedWidth);
            m_bottoms.clear();
            if (!placed.isEmpty() && m_placedWidth != width)
                m_bottoms.insert(m_placedWidth, placed);
        }
        found = m_bottoms.insert(width, {});
    }
    QList<int>& bottoms = *found;
    for (qsizetype i = bottoms.size(); i < m_items.size(); ++i) {
        const int top = i > 0 ? bottoms[i - 1] : 0;
        const int height = m_items[i] ? QWidgetItem(m_items[i]).heightForWidth(width)
                                      : measureKept(i, width).height;
        bottoms.append(top + std::max(0, height) + blockSpacing);
    }
    return bottoms;
}

// A block let go is measured from its parse, as its widget built again
// would measure: a layout that asks at a new width (or the column in a
// new font) builds no widget, and holds one block's document at a time.
MarkdownBlockBuilder::Measured MarkdownText::measureKept(qsizetype index,
                                                         std::optional<int> width) const {
    // At its unwrapped width or wider a block is as tall as its hint: no
    // line wraps there. The hint stays until the font changes.
    if (index < m_keptHints.size() && m_keptHints[index].hint.isValid() &&
        (!width || *width >= m_keptHints[index].hint.width()))
        return {m_keptHints[index].hint, m_keptHints[index].hint.height(),
                m_keptHints[index].minimumWidth};
    ++keptMeasures;
    const MarkdownBlockBuilder::Measured measured =
        MarkdownBlockBuilder::measure(m_kept.at(index), font(), this->width(), width);
    if (m_keptHints.size() <= index)
        m_keptHints.resize(index + 1);
    m_keptHints[index] = {measured.hint, measured.minimumWidth};
    return measured;
}

const QList<MarkdownText::Hint>& MarkdownText::hints() const {
    for (qsizetype i = m_hints.size(); i < m_items.size(); ++i) {
        QSize hint;
        int unwrapped = 0;
        int minimumWidth = 0;
        if (m_items[i]) {
            const QWidgetItem item(m_items[i]);
            hint = item.sizeHint();
            unwrapped = item.isEmpty() ? 0 : m_items[i]->sizeHint().height();
            minimumWidth = item.minimumSize().width();
        } else {
            const MarkdownBlockBuilder::Measured measured = measureKept(i, std::nullopt);
            hint = measured.hint;
            unwrapped = measured.hint.height();
            minimumWidth = measured.minimumWidth;
        }
        const Hint before = i > 0 ? m_hints[i - 1] : Hint{-blockSpacing, 0, 0, -blockSpacing};
        m_hints.append({before.height + blockSpacing + hint.height(),
                        std::max(before.width, hint.width()),
                        std::max(before.minimumWidth, minimumWidth),
                        before.unwrapped + blockSpacing + unwrapped});
    }
    return m_hints;
}

void MarkdownText::blocksChanged(qsizetype from) {
    for (QList<int>& bottoms : m_bottoms)
        if (bottoms.size() > from)
            bottoms.resize(from);
    if (m_hints.size() > from)
        m_hints.resize(from);
    m_placed = std::min(m_placed, from);
}

void MarkdownText::placeBlocks() {
    const int w = width();
    if (w <= 0)
        return;
    if (w != m_placedWidth) {
        m_placedWidth = w;
        m_placed = 0;
    }
    if (m_placed >= m_items.size())
        return;
    const QList<int> bottoms = bottomsAt(w);
    const auto topOf = [&bottoms](qsizetype index) { return index > 0 ? bottoms[index - 1] : 0; };
    for (qsizetype i = m_placed; i < m_items.size(); ++i)
        placeItem(i, w, bottoms);
    for (qsizetype page = m_placed / blocksPerPage; page < m_pages.size(); ++page) {
        const qsizetype first = page * blocksPerPage;
        const qsizetype last = std::min(first + blocksPerPage, m_items.size()) - 1;
        m_pages[page]->setGeometry(0, topOf(first), w, bottoms[last] - blockSpacing - topOf(first));
    }
    m_placed = m_items.size();
}

void MarkdownText::placeItem(qsizetype index, int width, const QList<int>& bottoms) {
    QWidget* item = m_items[index];
    if (!item)
        return;
    const auto topOf = [&bottoms](qsizetype i) { return i > 0 ? bottoms[i - 1] : 0; };
    const int top = topOf(index);
    const int height = bottoms[index] - top - blockSpacing;
    const int pageTop = topOf(index - index % blocksPerPage);
    QWidgetItem(item).setGeometry(QRect(0, top - pageTop, width, height));
    if (const auto list = m_listHeights.find(item); list != m_listHeights.end())
        *list = height;
}

bool MarkdownText::keepsItsSize(qsizetype index) const {
    const auto bottoms = m_bottoms.constFind(m_placedWidth);
    if (m_placedWidth <= 0 || bottoms == m_bottoms.cend() || bottoms->size() <= index ||
        m_hints.size() <= index || !m_items[index])
        return false;
    const QWidgetItem item(m_items[index]);
    const int top = index > 0 ? (*bottoms)[index - 1] : 0;
    const int hintTop = index > 0 ? m_hints[index - 1].height + blockSpacing : 0;
    const QSize hint = item.sizeHint();
    return item.heightForWidth(m_placedWidth) == (*bottoms)[index] - top - blockSpacing &&
           hint.height() == m_hints[index].height - hintTop &&
           hint.width() <= m_hints[index].width &&
           item.minimumSize().width() <= m_hints[index].minimumWidth;
}

qsizetype MarkdownText::builtBlockCount() const {
    return std::count_if(m_items.cbegin(), m_items.cend(),
                         [](const QWidget* item) { return item != nullptr; });
}

void MarkdownText::scheduleLiveCheck() {
    if (m_liveCheckScheduled)
        return;
    m_liveCheckScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_liveCheckScheduled = false;
            updateLiveBlocks();
        },
        Qt::QueuedConnection);
}

void MarkdownText::updateLiveBlocks() {
    if (!isVisible() || m_placedWidth <= 0 || m_rebuilding || m_placedWidth != width())
        return;
    // Only finished blocks, whose parse is kept, are let go.
    const qsizetype finished = std::min(m_kept.size(), m_items.size());
    if (finished == 0)
        return;
    const int w = m_placedWidth;
    const QList<int> bottoms = bottomsAt(w);
    const QRect visible = visibleRegion().boundingRect();
    const int liveMargin = std::max(minimumLiveMargin, window()->height() / 4);
    const int keepMargin = liveMargin * 3 / 2;
    // The finished blocks less than `margin` from what is shown, first and
    // past the last, found in the bottoms (which only grow down the column)
    // rather than by a walk over every block.
    const auto nearBlocks = [&](int margin) -> std::pair<qsizetype, qsizetype> {
        if (visible.isEmpty())
            return {0, 0};
        const auto begin = bottoms.cbegin();
        const qsizetype first =
            std::lower_bound(begin, begin + finished, visible.top() - margin + blockSpacing) -
            begin;
        const int lowest = visible.bottom() + margin;
        // Block 0 starts at 0; block i > 0 where block i - 1 ends.
        const qsizetype end =
            lowest < 0 ? 0 : std::upper_bound(begin, begin + finished - 1, lowest) - begin + 1;
        return {first, std::max(first, end)};
    };
    const auto [liveFirst, liveEnd] = nearBlocks(liveMargin);
    m_footInSight.reset();
    for (qsizetype i = liveFirst; i < liveEnd; ++i) {
        if (m_items[i])
            continue;
        m_rebuilding = true;
        buildItem(i, m_kept.at(i));
        m_rebuilding = false;
        placeItem(i, w, bottoms);
    }
    // Not a structured binding: the lambda below captures both.
    const std::pair<qsizetype, qsizetype> keep = nearBlocks(keepMargin);
    const qsizetype keepFirst = keep.first;
    const qsizetype keepEnd = keep.second;
    std::sort(m_builtBlocks.begin(), m_builtBlocks.end());
    m_builtBlocks.erase(std::unique(m_builtBlocks.begin(), m_builtBlocks.end()),
                        m_builtBlocks.end());
    m_builtBlocks.removeIf([&](qsizetype i) {
        if (i >= m_items.size() || !m_items[i])
            return true;
        // A block after the last paragraph break keeps its widget, and may
        // be let go once it is finished.
        if (i >= finished || (i >= keepFirst && i < keepEnd))
            return false;
        QWidget* gone = std::exchange(m_items[i], nullptr);
        // Its sizes as the widget measured them: at its unwrapped width or
        // wider the block is measured again with no document.
        if (m_keptHints.size() <= i)
            m_keptHints.resize(i + 1);
        m_keptHints[i] = {gone->sizeHint(), QWidgetItem(gone).minimumSize().width()};
        m_listHeights.remove(gone);
        // A paragraph's run stays shown on its page, empty and with no
        // height, for the next paragraph built there; the run let go
        // longest ago makes room.
        if (!MarkdownBlockBuilder::isList(gone)) {
            m_spareRuns.removeIf([](const QPointer<MarkdownTextRun>& run) { return !run; });
            if (m_spareRuns.size() >= spareRunLimit)
                delete m_spareRuns.takeFirst();
            auto* run = static_cast<MarkdownTextRun*>(gone);
            run->reset();
            run->resize(run->width(), 0);
            m_spareRuns.append(run);
            return true;
        }
        delete gone;
        return true;
    });
}

void MarkdownText::watchScrolling() {
    // The widget a scroll area moves to scroll: the one whose parent is the
    // area's viewport (the text itself, or the row that holds it).
    QWidget* scrolled = nullptr;
    for (QWidget* widget = this; widget && !scrolled; widget = widget->parentWidget()) {
        QWidget* parent = widget->parentWidget();
        auto* area = parent ? qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
        if (area && area->viewport() == parent)
            scrolled = widget;
    }
    if (scrolled == m_scrolled)
        return;
    if (m_scrolled && m_scrolled != this)
        m_scrolled->removeEventFilter(this);
    m_scrolled = scrolled;
    if (m_scrolled && m_scrolled != this)
        m_scrolled->installEventFilter(this);
}

void MarkdownText::paintEvent(QPaintEvent*) {
    // What is shown changed or moved: the blocks near it get their widgets.
    scheduleLiveCheck();
}

int MarkdownText::heightForWidth(int width) const {
    // As wide as its widest block unwrapped or wider, no block wraps: the
    // text is as tall as its blocks' size hints. Layouts ask there on every
    // pass (a layout's size hint is its height at the width of its hint),
    // and at the width of a wider row beside the text (the actions under an
    // answer): widths the text is never shown at, which need no heights of
    // their own.
    if (const QList<Hint>& all = hints(); !all.isEmpty() && width >= all.last().width)
        return all.last().unwrapped;
    const QList<int>& bottoms = bottomsAt(width);
    return bottoms.isEmpty() ? 0 : bottoms.last() - blockSpacing;
}

QSize MarkdownText::sizeHint() const {
    const QList<Hint>& all = hints();
    return all.isEmpty() ? QSize(0, 0) : QSize(all.last().width, all.last().height);
}

QSize MarkdownText::minimumSizeHint() const {
    const QList<Hint>& all = hints();
    return {all.isEmpty() ? 0 : all.last().minimumWidth, heightForWidth(width() > 0 ? width() : 1)};
}

bool MarkdownText::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        watchScrolling();
    // Scrolled, the blocks that come into view are built now, before the
    // frame that shows them is painted.
    if (event->type() == QEvent::Move && m_scrolled == this)
        updateLiveBlocks();
    // A bullet list lays its rows out by itself and then asks here for
    // room: the blocks from the first list whose height changed are
    // placed again.
    if (event->type() == QEvent::LayoutRequest && m_placedWidth > 0) {
        placeChangedLists();
        return true;
    }
    return QWidget::event(event);
}

bool MarkdownText::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scrolled && watched != this) {
        if (event->type() == QEvent::Move)
            updateLiveBlocks();
        else if (event->type() == QEvent::ParentChange)
            watchScrolling();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::LayoutRequest && m_placedWidth > 0 &&
        m_pages.contains(static_cast<QWidget*>(watched))) {
        placeChangedLists();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MarkdownText::placeChangedLists() {
    qsizetype changed = m_items.size();
    for (auto list = m_listHeights.cbegin(); list != m_listHeights.cend(); ++list) {
        // A list built again to be measured is placed with the blocks
        // after it, by placeBlocks() below.
        if (list.value() >= 0 &&
            QWidgetItem(list.key()).heightForWidth(m_placedWidth) != list.value())
            changed = std::min(changed, m_items.indexOf(list.key()));
    }
    if (changed < m_items.size()) {
        blocksChanged(changed);
        placeBlocks();
        sizeChanged();
    } else {
        placeBlocks();
    }
}

void MarkdownText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != width()) {
        // The blocks' hints include their heights at their width.
        m_hints.clear();
        placeBlocks();
    }
}

void MarkdownText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_bottoms.clear();
        m_keptHints.clear();
        m_hints.clear();
        m_placed = 0;
        placeBlocks();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

quint64 MarkdownText::keptMeasureCount() {
    return keptMeasures;
}

quint64 MarkdownText::documentBuildCount() {
    return MarkdownTextRun::documentBuildCount();
}

quint64 MarkdownText::laidOutCharacterCount() {
    return MarkdownTextRun::laidOutCharacterCount();
}

bool MarkdownText::opensLink(const QUrl& url) {
    return MarkdownTextRun::opensLink(url);
}

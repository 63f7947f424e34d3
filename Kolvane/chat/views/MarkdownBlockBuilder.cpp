#include "chat/views/MarkdownBlockBuilder.h"

#include "chat/views/MarkdownTextRun.h"
#include "ui/PulsePalette.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

const char* const bulletsProperty = "markdownBullets";

// A bullet list: each item's text run beside the list's marker (in the muted
// ink of the current scheme, at the top of its item), the items stacked 3
// points apart. The list places its runs and draws the markers itself, so an
// item costs one widget: a streamed list adds a run per item and nothing
// around it.
class BulletList : public QWidget {
public:
    explicit BulletList(QWidget* parent)
        : QWidget(parent) {
        setProperty(bulletsProperty, true);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        measureMarker();
    }

    // The items' runs, top to bottom.
    QList<MarkdownTextRun*> runs;

    // The width the items' text wraps to.
    int textWidth() const { return std::max(0, width() - indent()); }

    // Places the runs at the list's width, as they measure now.
    void place() {
        const int textWidth = this->textWidth();
        int top = 0;
        bool moved = false;
        for (MarkdownTextRun* run : std::as_const(runs)) {
            const int height = itemHeight(run, textWidth);
            moved = moved || run->y() != top;
            run->setGeometry(indent(), top, textWidth, height);
            top += height + itemSpacing;
        }
        // The markers are the list's own drawing: they follow their items.
        if (moved)
            update(0, 0, indent(), height());
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int textWidth = std::max(0, width - indent());
        int height = 0;
        for (const MarkdownTextRun* run : runs)
            height += itemHeight(run, textWidth) + itemSpacing;
        return runs.isEmpty() ? 0 : height - itemSpacing;
    }
    QSize sizeHint() const override {
        int width = 0;
        int height = 0;
        for (const MarkdownTextRun* run : runs) {
            const QSize hint = run->sizeHint();
            width = std::max(width, hint.width());
            height += std::max(markerSize().height(), hint.height()) + itemSpacing;
        }
        return runs.isEmpty() ? QSize(0, 0) : QSize(indent() + width, height - itemSpacing);
    }
    QSize minimumSizeHint() const override {
        return {indent(), heightForWidth(width() > 0 ? width() : indent())};
    }

    // What a list of `block` in `font`, made `builtAt` wide, measures.
    static MarkdownBlockBuilder::Measured measure(const MarkdownBlock& block, const QFont& font,
                                                  int builtAt, std::optional<int> width) {
        const QSize marker = markerSizeIn(font);
        const int indent = marker.width() + markerSpacing;
        std::optional<int> textWidth;
        if (width)
            textWidth = std::max(0, *width - indent);
        // Its runs are given its text's width before their text.
        const qreal itemsBuiltAt = builtAt - indent > 0 ? builtAt - indent : -1;
        MarkdownBlockBuilder::Measured measured{{0, 0}, 0, indent};
        for (const MarkdownInline& item : block.items) {
            const MarkdownTextRun::Measured run =
                MarkdownTextRun::measure(item, font, itemsBuiltAt, textWidth);
            measured.hint.setWidth(std::max(measured.hint.width(), run.hint.width()));
            measured.hint.rheight() += std::max(marker.height(), run.hint.height()) + itemSpacing;
            measured.height += std::max(marker.height(), run.height) + itemSpacing;
        }
        if (block.items.isEmpty())
            return measured;
        measured.hint = {indent + measured.hint.width(), measured.hint.height() - itemSpacing};
        measured.height -= itemSpacing;
        return measured;
    }

protected:
    bool event(QEvent* event) override {
        // An item's run grew or shrank: the items are placed again, and the
        // list asks its own parent for room.
        if (event->type() == QEvent::LayoutRequest) {
            place();
            updateGeometry();
            return true;
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange)
            measureMarker();
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
        const int ascent = QFontMetrics(font()).ascent();
        for (const MarkdownTextRun* run : std::as_const(runs)) {
            if (QRect(QPoint(0, run->y()), markerSize()).intersects(event->rect()))
                painter.drawText(QPointF(0, run->y() + ascent), marker());
        }
    }

private:
    static constexpr int itemSpacing = 3;
    static constexpr int markerSpacing = 6;
    static QString marker() { return QStringLiteral("\u2022"); }
    static QSize markerSizeIn(const QFont& font) {
        const QFontMetrics metrics(font);
        return {metrics.horizontalAdvance(marker()), metrics.height()};
    }
    // Measured once per font: every measure of the list reads it per item.
    void measureMarker() { m_markerSize = markerSizeIn(font()); }
    QSize markerSize() const { return m_markerSize; }
    // Where the items' text starts.
    int indent() const { return markerSize().width() + markerSpacing; }
    // An item is as tall as its text at the width, and at least as tall as
    // its marker.
    int itemHeight(const MarkdownTextRun* run, int textWidth) const {
        return std::max(markerSize().height(), run->heightForWidth(textWidth));
    }

    QSize m_markerSize;
};

} // namespace

bool MarkdownBlockBuilder::isList(const QWidget* item) {
    return item->property(bulletsProperty).toBool();
}

bool MarkdownBlockBuilder::fits(const QWidget* item, const MarkdownBlock& block) {
    return isList(item) == (block.kind == MarkdownBlock::Kind::bullets);
}

MarkdownTextRun* MarkdownBlockBuilder::makeParagraph(URLOpener* opener, QWidget* parent) {
    return new MarkdownTextRun(opener, parent);
}

QWidget* MarkdownBlockBuilder::makeList(QWidget* parent) {
    return new BulletList(parent);
}

MarkdownBlockBuilder::Measured MarkdownBlockBuilder::measure(const MarkdownBlock& block,
                                                             const QFont& font, int builtAt,
                                                             std::optional<int> width) {
    if (block.kind == MarkdownBlock::Kind::bullets)
        return BulletList::measure(block, font, builtAt, width);
    // A paragraph's run is given the column's width before its text.
    const MarkdownTextRun::Measured run =
        MarkdownTextRun::measure(block.items.value(0), font, builtAt > 0 ? builtAt : -1, width);
    return {run.hint, run.height, 0};
}

void MarkdownBlockBuilder::fill(QWidget* item, const MarkdownBlock& block, URLOpener* opener,
                                bool finished) {
    if (!isList(item)) {
        auto* run = static_cast<MarkdownTextRun*>(item);
        run->setOpener(opener);
        run->setContent(block.items.value(0));
        if (finished)
            run->settle();
        run->show();
        return;
    }
    auto* list = static_cast<BulletList*>(item);
    while (list->runs.size() > block.items.size())
        delete list->runs.takeLast();
    for (qsizetype row = 0; row < block.items.size(); ++row) {
        if (row == list->runs.size()) {
            auto* run = new MarkdownTextRun(opener, list);
            // Given its width before its text, a new item is laid out once.
            if (list->width() > 0)
                run->resize(list->textWidth(), 0);
            run->show();
            list->runs.append(run);
        }
        MarkdownTextRun* run = list->runs[row];
        run->setOpener(opener);
        run->setContent(block.items[row]);
        if (finished)
            run->settle();
    }
    // Measured now, through runs that know their new heights.
    list->place();
    list->updateGeometry();
    list->show();
}

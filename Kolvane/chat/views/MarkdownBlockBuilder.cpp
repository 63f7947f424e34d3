#include "chat/views/MarkdownBlockBuilder.h"

#include "chat/views/MarkdownTextRun.h"
#include "ui/PulsePalette.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

namespace {

// The list marker, in the muted ink of the current scheme.
class BulletGlyph : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(QStringLiteral("\u2022")), metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
        painter.drawText(QPointF(0, QFontMetrics(font()).ascent()), QStringLiteral("\u2022"));
    }
};

const char* const bulletsProperty = "markdownBullets";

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
    auto* list = new QWidget(parent);
    list->setProperty(bulletsProperty, true);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(3);
    return list;
}

void MarkdownBlockBuilder::fill(QWidget* item, const MarkdownBlock& block, URLOpener* opener) {
    if (!isList(item)) {
        auto* run = static_cast<MarkdownTextRun*>(item);
        run->setOpener(opener);
        run->setContent(block.items.value(0));
        run->show();
        return;
    }
    QWidget* list = item;
    auto* rows = static_cast<QVBoxLayout*>(list->layout());
    while (rows->count() > block.items.size()) {
        QLayoutItem* row = rows->takeAt(rows->count() - 1);
        delete row->widget();
        delete row;
    }
    for (qsizetype row = 0; row < block.items.size(); ++row) {
        MarkdownTextRun* text = nullptr;
        QWidget* line = nullptr;
        if (row < rows->count()) {
            line = rows->itemAt(int(row))->widget();
            text = dynamic_cast<MarkdownTextRun*>(
                list->findChild<QWidget*>(QStringLiteral("item%1").arg(row)));
        } else {
            line = new QWidget(list);
            auto* columns = new QHBoxLayout(line);
            columns->setContentsMargins(0, 0, 0, 0);
            columns->setSpacing(6);
            auto* glyph = new BulletGlyph(line);
            glyph->setObjectName(QStringLiteral("bullet"));
            glyph->setFixedSize(glyph->sizeHint());
            text = new MarkdownTextRun(opener, line);
            text->setObjectName(QStringLiteral("item%1").arg(row));
            columns->addWidget(glyph, 0, Qt::AlignTop);
            columns->addWidget(text, 1);
            rows->addWidget(line);
        }
        text->setOpener(opener);
        text->setContent(block.items[row]);
        // The list is measured now, through rows that know their new
        // heights.
        line->updateGeometry();
    }
    list->show();
}

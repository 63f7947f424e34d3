/*
 * Turns the activity items of a turn into a one-line summary and a foldable body, and keeps both
 * current while items arrive. New fields or a tap lead to refresh, which derives the header's text
 * and symbols from the fields and the open state, and to rebuildBody, which turns the items into
 * blocks and matches them to existing views by key. The body is rebuilt only while it is open, so
 * toggle builds it before measuring it. Opening and closing animate the body's maximum height, and
 * its opacity follows that height.
 */
#include "chat/views/TurnActivityAccordion.h"

#include "chat/tools/views/CombinedSearchFoodsCard.h"
#include "platform/CheckedRounding.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <set>

namespace {

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Narrower than the trimming in isBlank: other white space, such as a no-break space, stays in the
// text.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The seconds a duration shows: nearest whole number, at least 1.
std::optional<qint64> secondsOf(std::optional<double> duration) {
    if (!duration)
        return std::nullopt;
    const auto rounded = roundedInteger(*duration);
    if (!rounded)
        return std::nullopt;
    // A duration of 0.2 rounds to 0 and is shown as 1, so a quick turn does not read as taking no
    // time.
    return std::max<qint64>(1, *rounded);
}

// A painted symbol of a fixed box, in one palette colour.
class SymbolView : public QWidget {
public:
    SymbolView(QString symbol, qreal pointSize, PulseColor colour, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_pointSize(pointSize)
        , m_colour(colour) {
        // Rounded up, so a fractional symbol box is not cut off at the widget's edge.
        const int box = int(std::ceil(TemplateImage::symbolBox(pointSize)));
        setFixedSize(box, box);
    }
    void setSymbol(const QString& symbol) {
        if (symbol == m_symbol)
            return;
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_symbol.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paintSymbol(painter, m_symbol, QRectF(rect()).center(), m_pointSize,
                                   PulsePalette::color(m_colour));
    }

private:
    QString m_symbol;
    qreal m_pointSize;
    PulseColor m_colour;
};

// Plain text format makes any markup in the text appear literally instead of being rendered.
PulseLabel* blockText(const QString& text, QWidget* parent) {
    auto* label = new PulseLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PulseFont::regular14());
    label->setColor(PulseColor::PulseInkSoft);
    label->setWordWrap(true);
    return label;
}

class HeaderButton : public QWidget {
public:
    HeaderButton(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing outside the header does nothing, so a press can be called off by dragging
        // away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
            m_onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// Names the activity if the turn had a single kind of it and falls back to a general phrase
// otherwise. Two searches over 12.4 seconds give "Searched foods · 2 · 12s"; adding one tool call
// makes two kinds and gives "Worked for 12s". With no items the general phrase is used as well.
QString TurnActivitySummary::finishedSummary(const QList<TurnActivityItem>& items,
                                             std::optional<double> duration) {
    const auto seconds = secondsOf(duration);
    bool sawSearch = false;
    bool sawReasoning = false;
    std::set<QString> tools;
    qint64 searches = 0;
    for (const auto& item : items) {
        if (std::holds_alternative<TurnActivityItem::Search>(item.value)) {
            sawSearch = true;
            ++searches;
        } else if (const auto* tool = std::get_if<TurnActivityItem::Tool>(&item.value)) {
            // A set of names, so three calls of one tool add a single kind while two different
            // tools add two.
            tools.insert(tool->name);
        } else {
            // Reached by interim text as well as reasoning, so a turn with just interim text is
            // also summed up as thought.
            sawReasoning = true;
        }
    }
    const int kinds = int(sawSearch) + int(sawReasoning) + int(tools.size());
    if (kinds == 1 && sawSearch) {
        return seconds
                   ? QObject::tr("Searched foods \u00B7 %1 \u00B7 %2s").arg(searches).arg(*seconds)
                   : QObject::tr("Searched foods \u00B7 %1").arg(searches);
    }
    if (kinds == 1 && sawReasoning)
        return seconds ? QObject::tr("Thought for %1s").arg(*seconds)
                       : QObject::tr("Thought about it");
    return seconds ? QObject::tr("Worked for %1s").arg(*seconds) : QObject::tr("Activity");
}

QString TurnActivitySummary::liveSummary(const QList<TurnActivityItem>& items) {
    const QString working = QObject::tr("Working\u2026");
    if (items.isEmpty())
        return working;
    const TurnActivityItem& last = items.last();
    if (const auto* search = std::get_if<TurnActivityItem::Search>(&last.value)) {
        if (search->row.isFinished())
            return QObject::tr("Searched foods");
        if (search->row.query && !search->row.query->isEmpty())
            return QObject::tr("Searching %1\u2026").arg(*search->row.query);
        return QObject::tr("Searching foods\u2026");
    }
    if (std::holds_alternative<TurnActivityItem::Tool>(last.value))
        return working;
    if (std::holds_alternative<TurnActivityItem::Reasoning>(last.value))
        return QObject::tr("Reasoning\u2026");
    const auto& text = std::get<TurnActivityItem::InterimText>(last.value).text;
    // Static, so the pattern is compiled once although this runs on every refresh while streaming.
    // Besides line feed and carriage return it splits at vertical tab, form feed, next line and
    // the Unicode line and paragraph separators.
    static const QRegularExpression lineBreaks(
        QStringLiteral("[\\n\\x{000B}\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
    // Dropping empty parts lets "One\nTwo\n" show "Two" instead of going blank after the final
    // line break. A last line of mere spaces is still a part, and ends in the working text below.
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return working;
    const QString line = trimSpacesAndTabs(lines.last());
    return line.isEmpty() ? working : line;
}

QString TurnActivityAccordion::BodyBlock::id() const {
    // bodyBlocks does not produce a search block without rows, but a BodyBlock can be made by
    // hand; the fixed key avoids calling first() on an empty list.
    if (const auto* searches = std::get_if<Searches>(&value))
        // Keyed by the run's first call only, so a run that grows while the
        // turn streams keeps its card (and the rows the user opened in it).
        return QStringLiteral("searches-") +
               (searches->rows.isEmpty() ? QStringLiteral("empty") : searches->rows.first().callId);
    if (const auto* text = std::get_if<Text>(&value))
        return QStringLiteral("text-") + text->id;
    return QStringLiteral("reason-") + std::get<Reasoning>(value).id;
}

// Gathers neighbouring searches into one block and gives other items a block of their own. Search,
// search, tool, search becomes a block of two rows, a text with the tool's name, and a block of
// one row.
QList<TurnActivityAccordion::BodyBlock>
TurnActivityAccordion::bodyBlocks(const QList<TurnActivityItem>& items) {
    QList<BodyBlock> blocks;
    QList<SearchFoodsRowModel> run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        blocks.append({BodyBlock::Searches{run}});
        run.clear();
    };
    for (const auto& item : items) {
        if (const auto* search = std::get_if<TurnActivityItem::Search>(&item.value)) {
            run.append(search->row);
            continue;
        }
        // Runs before the blank checks, so a blank text or reasoning adds no block of its own but
        // still ends the run of searches before it.
        flush();
        if (const auto* tool = std::get_if<TurnActivityItem::Tool>(&item.value)) {
            blocks.append({BodyBlock::Text{QStringLiteral("tool-") + tool->callId, tool->name}});
        } else if (const auto* text = std::get_if<TurnActivityItem::InterimText>(&item.value)) {
            if (!isBlank(text->text))
                blocks.append({BodyBlock::Text{text->id, text->text}});
        } else if (const auto* reasoning = std::get_if<TurnActivityItem::Reasoning>(&item.value)) {
            if (!isBlank(reasoning->text))
                blocks.append({BodyBlock::Reasoning{reasoning->id, reasoning->text}});
        }
    }
    // A run that reaches the end of the items has no later item to close it.
    flush();
    return blocks;
}

// Depends on nothing but its arguments, so the whole header state can be worked out without a
// widget.
TurnActivityAccordion::Display TurnActivityAccordion::derive(const Fields& fields, bool expanded) {
    Display d;
    d.summary = fields.isStreaming
                    ? TurnActivitySummary::liveSummary(fields.items)
                    : TurnActivitySummary::finishedSummary(fields.items, fields.duration);
    d.summaryBold = fields.isStreaming;
    d.spinner = fields.isStreaming;
    // The emptiness check matters because all_of is true for an empty list, which would give a
    // turn without activity the search icon.
    const bool allSearches =
        !fields.items.isEmpty() &&
        std::all_of(fields.items.cbegin(), fields.items.cend(), [](const auto& item) {
            return std::holds_alternative<TurnActivityItem::Search>(item.value);
        });
    d.icon = fields.isStreaming ? QString()
             : allSearches      ? QStringLiteral("magnifyingglass")
                                : QStringLiteral("sparkles");
    d.chevron = expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    d.accessibleName = d.summary;
    d.accessibleDescription =
        expanded ? tr("Click to collapse activity.") : tr("Click to show activity.");
    return d;
}

TurnActivityAccordion::TurnActivityAccordion(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    m_header = new HeaderButton([this] { toggle(); }, this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new SymbolView({}, 11, PulseColor::PulseInkMute, m_header);
    icon->setObjectName(QStringLiteral("icon"));
    // While the turn streams the icon's place holds a small turning spinner.
    m_spinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.7, m_header);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->hide();
    auto* summary = new PulseLabel(QString(), m_header);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setColor(PulseColor::PulseInkMute);
    // The ignored width hint keeps a long summary from widening the panel; the label takes what
    // the icon and chevron leave over.
    summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* chevron = new SymbolView({}, 10, PulseColor::PulseInkQuiet, m_header);
    chevron->setObjectName(QStringLiteral("chevron"));
    row->addWidget(icon);
    row->addWidget(m_spinner);
    row->addWidget(summary, 1);
    row->addWidget(chevron);
    layout->addWidget(m_header);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(8);
    m_body->hide();
    layout->addWidget(m_body);
    m_bodyFade = new QGraphicsOpacityEffect(m_body);
    m_bodyFade->setOpacity(1);
    // The effect is switched on only for the length of an animation, since an enabled effect makes
    // Qt draw the body through an offscreen pixmap.
    m_bodyFade->setEnabled(false);
    m_body->setGraphicsEffect(m_bodyFade);
    m_bodyAnimation = new QPropertyAnimation(m_body, "maximumHeight", this);
    m_bodyAnimation->setDuration(expandMs);
    m_bodyAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_bodyAnimation, &QPropertyAnimation::valueChanged, this, [this] {
        // The size hint is read again at each step because the content may change mid-animation.
        // At a height limit of 50 out of 200 the opacity is 0.25; the lower bound of 1 prevents a
        // division by zero for an empty body.
        const int full = std::max(1, m_body->sizeHint().height());
        m_bodyFade->setOpacity(std::clamp(m_body->maximumHeight() / double(full), 0.0, 1.0));
    });
    // Settles the end state. An open body loses its height limit so that later content can grow,
    // and a closed one is hidden so that it also gives up the layout spacing.
    connect(m_bodyAnimation, &QPropertyAnimation::finished, this, [this] {
        m_bodyFade->setEnabled(false);
        if (m_expanded)
            m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            m_body->hide();
    });
    Appearance::current().followColorScheme(this);
    // Has to come after the header's children are created and named, because refresh finds them by
    // object name.
    refresh();
}

void TurnActivityAccordion::setFields(Fields fields) {
    m_fields = std::move(fields);
    refresh();
    // A closed body is left as it was; toggle brings it up to date on the next opening.
    if (m_expanded)
        rebuildBody();
}

void TurnActivityAccordion::toggle() {
    m_expanded = !m_expanded;
    // Done before the size hint is read below, otherwise the animation would aim for the height of
    // the old content.
    if (m_expanded)
        rebuildBody();
    refresh();
    // Stopping midway does not emit finished, so the end step of the interrupted direction cannot
    // run with the new m_expanded.
    m_bodyAnimation->stop();
    if (Appearance::current().reduceMotion()) {
        // Also clears the fade and height limit that an animation stopped just above may have left
        // behind.
        m_bodyFade->setEnabled(false);
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        m_body->setVisible(m_expanded);
        return;
    }
    // The panel grows or shrinks with the body while the body fades.
    const int full = m_body->sizeHint().height();
    // Starts from the height now on screen, so a tap during an animation reverses it without a
    // jump: a body opened to 80 of 200 closes from 80.
    const int from = m_body->isVisible() ? std::min(m_body->height(), full) : 0;
    // Set before the body is shown, so it does not appear at full height for a moment before
    // growing.
    m_body->setMaximumHeight(from);
    m_body->show();
    m_bodyFade->setEnabled(true);
    m_bodyAnimation->setStartValue(from);
    m_bodyAnimation->setEndValue(m_expanded ? full : 0);
    m_bodyAnimation->start();
}

bool TurnActivityAccordion::isAnimating() const {
    return m_bodyAnimation->state() == QAbstractAnimation::Running;
}

void TurnActivityAccordion::refresh() {
    const Display d = derive(m_fields, m_expanded);
    auto* summary = m_header->findChild<PulseLabel*>(QStringLiteral("summary"));
    QFont font = PulseFont::monoRegular12();
    if (d.summaryBold)
        font = PulseFont::monoBold12();
    summary->setFont(font);
    summary->setText(d.summary);
    summary->setToolTip(d.summary);
    // SymbolView declares no Q_OBJECT, so the lookup goes by QWidget and name. The cast holds
    // because the constructor gives this name, and "chevron" below, to a SymbolView; renaming or
    // replacing either there must be matched here.
    auto* icon = static_cast<SymbolView*>(m_header->findChild<QWidget*>(QStringLiteral("icon")));
    icon->setSymbol(d.icon);
    icon->setVisible(!d.spinner);
    m_spinner->setVisible(d.spinner);
    static_cast<SymbolView*>(m_header->findChild<QWidget*>(QStringLiteral("chevron")))
        ->setSymbol(d.chevron);
    m_header->setAccessibleName(d.accessibleName);
    m_header->setAccessibleDescription(d.accessibleDescription);
}

namespace {

// The views of a block, built once per key; the kind decides which.
QWidget* newBlockView(const TurnActivityAccordion::BodyBlock& block, QWidget* parent) {
    using BodyBlock = TurnActivityAccordion::BodyBlock;
    if (const auto* searches = std::get_if<BodyBlock::Searches>(&block.value))
        return new CombinedSearchFoodsCard(searches->rows, parent);
    if (const auto* text = std::get_if<BodyBlock::Text>(&block.value)) {
        auto* label = blockText(text->text, parent);
        // Marks a view that is itself the label, which updateBlockView checks before casting. In a
        // reasoning view the mark sits on the inner label, not on the view.
        label->setProperty("blockText", true);
        return label;
    }
    const auto& reasoning = std::get<BodyBlock::Reasoning>(block.value);
    auto* view = new QWidget(parent);
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* brain = new SymbolView(QStringLiteral("brain"), 11, PulseColor::PulseInkMute, view);
    row->addWidget(brain, 0, Qt::AlignTop);
    auto* label = blockText(reasoning.text, view);
    label->setProperty("blockText", true);
    row->addWidget(label, 1);
    return view;
}

// Brings a kept view up to its block's content without rebuilding it.
void updateBlockView(QWidget* view, const TurnActivityAccordion::BodyBlock& block) {
    using BodyBlock = TurnActivityAccordion::BodyBlock;
    if (const auto* searches = std::get_if<BodyBlock::Searches>(&block.value)) {
        // Relies on rebuildBody having replaced any view that is not a card before calling this.
        auto* card = static_cast<CombinedSearchFoodsCard*>(view);
        if (card->rows() != searches->rows)
            card->setRows(searches->rows);
        return;
    }
    const QString text = std::holds_alternative<BodyBlock::Text>(block.value)
                             ? std::get<BodyBlock::Text>(block.value).text
                             : std::get<BodyBlock::Reasoning>(block.value).text;
    // A text block's view is the label itself; a reasoning block's view is a row, so its label is
    // searched for among the children.
    auto* label = view->property("blockText").toBool() ? static_cast<PulseLabel*>(view)
                                                       : view->findChild<PulseLabel*>();
    if (label && label->text() != text)
        label->setText(text);
}

} // namespace

void TurnActivityAccordion::rebuildBody() {
    // Views are kept per block key and updated in place, so what the user
    // opened inside the body (a search row's matches) survives the turn's
    // later updates.
    // Blocks may share a key (two parts of one id): each key keeps its views
    // in order, so every one is reused or deleted, never left behind.
    QHash<QString, QList<QWidget*>> old;
    // Empties the layout without touching the views: deleting a layout item leaves its widget
    // alive as a child of m_body.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* view = item->widget())
            old[view->objectName()].append(view);
        delete item;
    }
    for (const BodyBlock& block : bodyBlocks(m_fields.items)) {
        const QString key = block.id();
        QList<QWidget*>& kept = old[key];
        // Views sharing a key are handed out in their former order, so the first block of that key
        // gets the first view again.
        QWidget* view = kept.isEmpty() ? nullptr : kept.takeFirst();
        // A key reused by another kind of block gets a fresh view.
        const bool isCard = view && qobject_cast<CombinedSearchFoodsCard*>(view);
        if (view && isCard != std::holds_alternative<BodyBlock::Searches>(block.value)) {
            delete view;
            view = nullptr;
        }
        if (view) {
            updateBlockView(view, block);
        } else {
            view = newBlockView(block, m_body);
            // The object name carries the key to the next rebuild, where the views are grouped by
            // it.
            view->setObjectName(key);
        }
        // Reused and new views alike are appended, which makes the layout follow the current block
        // order.
        m_bodyLayout->addWidget(view);
    }
    // Views still listed here found no block. They are children of m_body and would stay there
    // outside the layout if not deleted.
    for (const QList<QWidget*>& views : std::as_const(old))
        qDeleteAll(views);
}

void TurnActivityAccordion::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel outline on the edge pixels, so it is sharp and
    // not clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    QColor fill = PulsePalette::color(PulseColor::PulseSurface2);
    // Scales the palette's own alpha instead of replacing it: 0.5 becomes 0.3.
    fill.setAlphaF(fill.alphaF() * 0.6);
    painter.fillPath(shape, fill);
    painter.strokePath(shape, QPen(PulsePalette::color(PulseColor::PulseLineSoft), 1));
}

/*
 * Shows several searches as rows that can each be unfolded, and carries the unfolded state over
 * when the list changes. The static functions turn row models into texts and flags; a row's
 * present copies them into its widgets and builds the result list if it is open. apply matches new
 * models to existing row views by call id, reuses those views and deletes the rest. A click on a
 * chevron goes to the card's toggle, which finds the row by call id, flips its flag and presents
 * it again. The flag lives in the row view alone, so it is lost when the view is deleted.
 */
#include "chat/tools/views/CombinedSearchFoodsCard.h"

#include "chat/tools/views/CardSymbol.h"
#include "chat/tools/views/SearchFoodRow.h"
#include "chat/tools/views/SearchFoodsCard.h"
#include "chat/tools/views/ToolCardMotion.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "platform/Haptics.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/MacroPills.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The grey dot of a call that has not said what it searches for yet.
class PendingDot : public QWidget {
public:
    explicit PendingDot(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(16, 16);
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemedColor(PulseColor::PulseInkMute, 0.4).resolve());
        // An 8 wide dot centred in the 16 wide widget: (16 - 8) / 2 gives the offset of 4.
        painter.drawEllipse(QRectF(4, 4, 8, 8));
    }
};

// Only paints the direction it was given: a click does not turn it, the row does so through setUp
// when it is presented again.
class ChevronButton : public QAbstractButton {
public:
    explicit ChevronButton(QWidget* parent)
        : QAbstractButton(parent) {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        Appearance::current().followColorScheme(this);
    }
    void setUp(bool up) {
        m_up = up;
        update();
    }
    bool up() const { return m_up; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paintSymbol(
            painter, m_up ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
            QRectF(rect()).center(), 10, ThemedColor(PulseColor::PulseBlue).resolve());
    }

private:
    bool m_up = false;
};

} // namespace

// One call of the card; its `expanded` is its own.
class CombinedSearchRow : public QWidget {
public:
    // Builds the widgets without content; present must follow before the row shows anything
    // meaningful, as apply does right after creating one.
    CombinedSearchRow(CombinedSearchFoodsCard* card, QWidget* parent)
        : QWidget(parent)
        , m_card(card) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(0);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* markHost = new QWidget(this);
        markHost->setFixedWidth(16);
        // The pages are added in the order of the Mark enum, because present uses the enum value
        // as the page index: pending 0, inFlight 1, failed 2, complete 3. A new or moved enum
        // value needs the same change here.
        m_marks = new QStackedLayout(markHost);
        m_marks->addWidget(new PendingDot(markHost));
        m_marks->addWidget(new ActivitySpinner(PulseColor::PulseBlue, 0.6, markHost));
        m_marks->addWidget(new CardSymbol(QStringLiteral("exclamationmark.triangle"), 11,
                                          PulseColor::PulseInkMute, markHost));
        m_marks->addWidget(
            new CardSymbol(QStringLiteral("magnifyingglass"), 11, PulseColor::PulseBlue, markHost));
        line->addWidget(markHost, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_first = new ToolCardText(PulseFont::makeSystem(13, QFont::Normal), PulseColor::PulseInk,
                                   1, this);
        texts->addWidget(m_first);
        m_status = new ToolCardText(
            PulseFont::makeSystemVariant(10, QFont::Bold, PulseFont::Variant::monospaced),
            PulseColor::PulseInkMute, 1, this);
        texts->addWidget(m_status);
        line->addLayout(texts, 1);
        m_pills = new MacroPills({0, 0, 0, 0, true}, this);
        line->addWidget(m_pills, 0, Qt::AlignTop);
        m_chevron = new ChevronButton(this);
        line->addWidget(m_chevron, 0, Qt::AlignTop);
        column->addLayout(line);
        m_results = new QWidget(this);
        m_resultsLayout = new QVBoxLayout(m_results);
        // The left margin of 24 is the 16 of the mark column plus the spacing of 8, so the results
        // line up with the query text.
        m_resultsLayout->setContentsMargins(24, 8, 0, 0);
        m_resultsLayout->setSpacing(0);
        column->addWidget(m_results);
        QObject::connect(m_chevron, &QAbstractButton::clicked, this, [this] {
            const QPointer<CombinedSearchFoodsCard> card = m_card;
            if (card)
                card->toggle(m_model.callId);
        });
    }

    // Changing this shows nothing by itself; present has to run afterwards.
    bool expanded = false;

    // Brings every part of the row in line with the model and the current `expanded`. It may be
    // called any number of times, since optional parts are hidden again when their value is gone
    // and the result list is built anew.
    void present(const SearchFoodsRowModel& model) {
        m_model = model;
        const auto d = CombinedSearchFoodsCard::deriveRow(model, expanded);
        m_marks->setCurrentIndex(int(d.mark));
        m_first->setText(d.firstLine);
        m_status->setVisible(d.statusLine.has_value());
        m_status->setText(d.statusLine.value_or(QString()));
        m_pills->setVisible(d.pills.has_value());
        if (d.pills)
            m_pills->setFields({d.pills->p, d.pills->f, d.pills->c, d.pills->kcal, true});
        m_chevron->setVisible(d.hasChevron);
        m_chevron->setUp(expanded);
        m_chevron->setAccessibleName(d.chevronLabel);

        // Results are cleared even when the row ends up closed, so a folded row holds no result
        // widgets and an open one never mixes old and new matches.
        while (QLayoutItem* item = m_resultsLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const auto* complete = std::get_if<SearchFoodsRowModel::Complete>(&model.state);
        // The flag may be set while the call has no results to show; the list then stays hidden
        // and opens once a complete state is presented.
        const bool open = expanded && complete;
        m_results->setVisible(open);
        if (!open)
            return;
        const auto& results = complete->output.results;
        for (qsizetype i = 0; i < results.size(); ++i) {
            m_resultsLayout->addWidget(
                new SearchFoodRow(SearchFoodsCard::rowOf(results[i]), m_results));
            // Separators go between results only: three results get two.
            if (i + 1 < results.size())
                m_resultsLayout->addWidget(
                    new ToolCardSeparator(PulseColor::PulseLineSoft, m_results));
        }
    }

    const SearchFoodsRowModel& model() const { return m_model; }

private:
    QPointer<CombinedSearchFoodsCard> m_card;
    SearchFoodsRowModel m_model;
    QStackedLayout* m_marks;
    ToolCardText* m_first;
    ToolCardText* m_status;
    MacroPills* m_pills;
    ChevronButton* m_chevron;
    QWidget* m_results;
    QVBoxLayout* m_resultsLayout;
};

// Only a count of exactly one takes the singular, so an empty card reads "0 QUERIES".
QString CombinedSearchFoodsCard::header(qsizetype rowCount) {
    return rowCount == 1 ? tr("SEARCH \u00B7 1 QUERY")
                         : tr("SEARCH \u00B7 %1 QUERIES").arg(rowCount);
}

// A row without a query is left out of the names but still counts in the total: with "oats"
// complete and a second row that has no query yet, the label is "Search across oats, 1 of 2
// ready."
QString CombinedSearchFoodsCard::accessibleLabel(const QList<SearchFoodsRowModel>& rows) {
    QStringList queries;
    qsizetype ready = 0;
    for (const auto& row : rows) {
        if (row.query)
            queries.append(*row.query);
        if (std::holds_alternative<SearchFoodsRowModel::Complete>(row.state))
            ++ready;
    }
    return tr("Search across %1, %2 of %3 ready.")
        .arg(queries.join(QStringLiteral(", ")))
        .arg(ready)
        .arg(rows.size());
}

// Works out what a row shows from its model alone, touching no widget. Fields left unset here stay
// hidden in the row, so each state sets just what it needs; a pending row gets only its first line
// and its mark.
CombinedSearchFoodsCard::RowDisplay
CombinedSearchFoodsCard::deriveRow(const SearchFoodsRowModel& row, bool expanded) {
    RowDisplay d;
    const QString searching = tr("searching\u2026");
    // A missing and an empty query are treated alike, so the first line is never blank.
    d.firstLine = row.query && !row.query->isEmpty() ? *row.query : searching;
    const QString query = row.query.value_or(QString());
    if (const auto* complete = std::get_if<SearchFoodsRowModel::Complete>(&row.state)) {
        d.mark = Mark::complete;
        const auto& results = complete->output.results;
        if (results.isEmpty()) {
            d.statusLine = tr("no matches");
        } else {
            const SearchFoodsCard::Row first = SearchFoodsCard::rowOf(results.first());
            // A top match without a name leaves out the status line but still shows its macros.
            if (!first.name.isEmpty())
                d.statusLine = first.name;
            d.pills = MacroFigures{first.p, first.f, first.c, first.kcal};
        }
        // The top match is already summed up in the row itself, so unfolding is offered from two
        // results on.
        d.hasChevron = results.size() > 1;
        d.chevronLabel = expanded ? tr("Collapse results for %1").arg(query)
                                  : tr("Show all results for %1").arg(query);
    } else if (std::holds_alternative<SearchFoodsRowModel::Failed>(row.state)) {
        d.mark = Mark::failed;
        d.statusLine = tr("couldn't search");
    } else if (std::holds_alternative<SearchFoodsRowModel::InFlight>(row.state)) {
        d.mark = Mark::inFlight;
        d.statusLine = searching;
    } else {
        d.mark = Mark::pending;
    }
    return d;
}

CombinedSearchFoodsCard::CombinedSearchFoodsCard(QList<SearchFoodsRowModel> rows, QWidget* parent)
    : ToolCardFrame(8, PulseColor::PulseBg, parent)
    , m_rows(std::move(rows)) {
    m_header = ToolCardPieces::eyebrow({}, PulseColor::PulseBlue, this);
    content()->addWidget(m_header);
    content()->addWidget(ToolCardPieces::gap(8, this));
    m_list = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    content()->addWidget(m_list);
    apply();
}

void CombinedSearchFoodsCard::setRows(const QList<SearchFoodsRowModel>& rows) {
    m_rows = rows;
    apply();
}

QWidget* CombinedSearchFoodsCard::rowView(const QString& callId) const {
    // The list also holds the dividers: only the row views are looked at.
    for (QObject* child : m_list->children()) {
        // The row class has no Q_OBJECT, so qobject_cast cannot be used to pick it out.
        auto* row = dynamic_cast<CombinedSearchRow*>(child);
        if (row && row->model().callId == callId)
            return row;
    }
    return nullptr;
}

bool CombinedSearchFoodsCard::isExpanded(const QString& callId) const {
    // rowView returns either a CombinedSearchRow or null, which is what makes this static cast
    // valid; toggle relies on the same.
    const auto* row = static_cast<CombinedSearchRow*>(rowView(callId));
    return row && row->expanded;
}

void CombinedSearchFoodsCard::toggle(const QString& callId) {
    auto* row = static_cast<CombinedSearchRow*>(rowView(callId));
    if (!row)
        return;
    // Has to be read before present changes the contents, as the height change is eased from this
    // value.
    const int before = row->height();
    row->expanded = !row->expanded;
    row->present(row->model());
    ToolCardMotion::easeHeight(row, before);
    Haptics::impact(HapticImpactStyle::light);
}

void CombinedSearchFoodsCard::apply() {
    m_header->setText(header(m_rows.size()));
    setAccessibleName(accessibleLabel(m_rows));
    // Keep the row views of calls still present (their `expanded` with
    // them); a call id may repeat, so each view is taken once.
    QList<CombinedSearchRow*> old;
    // Empties the layout without losing the row views: they stay children of the list and are
    // collected for reuse, while the separators are deleted and made again to fit the new order.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (auto* row = dynamic_cast<CombinedSearchRow*>(item->widget()))
            old.append(row);
        else
            delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        CombinedSearchRow* view = nullptr;
        // Taking the match out of the old list is what keeps repeated ids apart: for two rows with
        // the same id, the first gets the first old view and the second gets the next one, or a
        // new view if none is left.
        for (qsizetype k = 0; k < old.size(); ++k) {
            if (old[k]->model().callId == m_rows[i].callId) {
                view = old.takeAt(k);
                break;
            }
        }
        if (!view)
            view = new CombinedSearchRow(this, m_list);
        view->present(m_rows[i]);
        m_listLayout->addWidget(view);
        if (i + 1 < m_rows.size())
            m_listLayout->addWidget(new ToolCardSeparator(PulseColor::PulseLineSoft, m_list));
    }
    // What is left belongs to calls that are no longer in the list.
    qDeleteAll(old);
}

/*
 * Lays out the day summary card as a fixed stack: a header, one section per meal with a row for
 * each entry, a rule and the totals. The constructor derives the summary from the payload once,
 * and the figures and entries shown come from that result; with no setter, another payload needs
 * another card. A row keeps a copy of its own edit context and, when clicked, has the card emit
 * entryTapped, so listeners connect to the card and not to its rows.
 */
#include "day/views/DaySummaryCard.h"

#include "day/views/DayPainting.h"
#include "day/views/EntryQuantityCell.h"
#include "day/views/SlotRowButtonStyle.h"
#include "ui/Appearance.h"
#include "ui/MacroPills.h"
#include "ui/MealSection.h"
#include "ui/MealTotalsSplit.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One entry: grams, name and, with an amount, its own macros.
class EntryRow : public QAbstractButton {
public:
    EntryRow(const GetMealPlanOutput::Entry& entry, DaySummaryCard* card, QWidget* parent)
        : QAbstractButton(parent) {
        const DaySummary::Line line = DaySummary::line(entry);
        setAccessibleName(line.accessibleLabel);
        setAccessibleDescription(DaySummaryCard::tr("Opens the amount editor"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(8);
        // The proposed amount is passed as nullopt, so an entry without a saved amount shows the
        // dash here and not a proposal.
        layout->addWidget(new EntryQuantityCell(
            {entry.amountG, std::nullopt, entry.verified,
             PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospaced), 38},
            this));
        auto* name = PulseLabel::label(entry.food.name, PulseFont::makeSystem(13, QFont::Normal),
                                       PulseColor::PulseInk, this);
        // With its own width ignored, a long name cannot widen the row; the label gets what the
        // grams and the pills leave over.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(name, 1);
        if (line.pills) {
            layout->addWidget(new MacroPills({int(line.pills->p), int(line.pills->f),
                                              int(line.pills->c), int(line.pills->kcal), true},
                                             this));
        }
        // The children cover the button and would take the presses meant for it, so they let the
        // mouse through. This has to follow the last addWidget, as findChildren finds only the
        // children that exist by then.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The context is captured by value because `line` ends with the constructor. The card is
        // the receiver, so the connection also ends when the card goes.
        connect(this, &QAbstractButton::clicked, card,
                [card, context = line.context] { emit card->entryTapped(context); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        SlotRowButtonStyle::paintBackground(painter, *this);
    }
};

QWidget* hairline(PulseColor color, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget fills itself with its palette's Window colour only when this is on; without
    // it the line would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, PulsePalette::color(color));
    line->setPalette(palette);
    return line;
}

MealTotalsSplit::Macros macros(const DaySummary::Figures& figures) {
    return {int(figures.p), int(figures.f), int(figures.c), int(figures.kcal)};
}

} // namespace

DaySummaryCard::DaySummaryCard(GetMealPlanOutput payload, QWidget* parent)
    : QWidget(parent)
    , m_summary(DaySummary::derive(payload)) {
    setObjectName(QStringLiteral("DaySummaryCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(0);
    auto* header =
        PulseEyebrow{m_summary.dayDone ? PulseColor::PulseGood : PulseColor::PulseInkSoft}.label(
            m_summary.dayDone ? tr("DAY DONE") : tr("DAY SUMMARY"), this);
    // A screen reader gets the whole day in a sentence instead of the short heading.
    header->setAccessibleName(m_summary.spokenSummary);
    layout->addWidget(header);
    for (const DaySummary::Section& section : m_summary.sections) {
        auto* rows = new QWidget;
        auto* rowLayout = new QVBoxLayout(rows);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        for (const GetMealPlanOutput::Entry& entry : section.items) {
            // The row takes the card for its signal and `rows` as its Qt parent. A soft line
            // follows each entry, the last one included.
            rowLayout->addWidget(new EntryRow(entry, this, rows));
            rowLayout->addWidget(hairline(PulseColor::PulseLineSoft, rows));
        }
        layout->addWidget(new MealSection({MealSection::mealKindTitle(section.key),
                                           {int(section.subtotal.p), int(section.subtotal.f),
                                            int(section.subtotal.c), int(section.subtotal.kcal)}},
                                          rows, this));
    }
    layout->addSpacing(8);
    layout->addWidget(hairline(PulseColor::PulseLine, this));
    layout->addSpacing(12);
    // A total that the summary lacks is left as Fields sets it up, not filled with zeros.
    MealTotalsSplit::Fields totals;
    if (m_summary.eaten)
        totals.eaten = macros(*m_summary.eaten);
    if (m_summary.planned)
        totals.planned = macros(*m_summary.planned);
    layout->addWidget(new MealTotalsSplit(totals, this));
    Appearance::current().followColorScheme(this);
}

void DaySummaryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DayPainting::card(painter, rect(), 8, PulseColor::PulseBg, PulseColor::PulseLine);
}

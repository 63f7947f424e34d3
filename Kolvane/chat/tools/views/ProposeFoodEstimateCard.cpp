/*
 * Turns one food estimate payload into a read-only chat card. The static derive() maps the payload
 * and the show-all flag to a plain Display of finished strings, colours and optional parts; the
 * constructor lays out the fixed widgets once and ends with apply(), which pours a fresh Display
 * into them. Parts whose number varies (plate items, assumptions, candidate chips) are deleted and
 * rebuilt on every apply(), while optional parts are hidden when their value is absent. The macro
 * block alone takes its figures straight from the payload. toggleAssumptions() flips the flag,
 * applies again and eases the height change.
 */
#include "chat/tools/views/ProposeFoodEstimateCard.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/CardSymbol.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardMotion.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/EstimateBadge.h"
#include "ui/EstimateTexts.h"
#include "ui/EstimateTwoRowMacros.h"
#include "ui/FlowLayout.h"
#include "ui/MacroPills.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Gives the whole-number text used for grams and kilocalories on the card and in its spoken label,
// so 149.6 reads "150" in both.
QString wholeText(double value) {
    return QString::number(ToolJson::clampedWholeNumber(value));
}

// A box of the card: a rounded rectangle filled with a shared colour,
// outlined or not.
class Box : public QWidget {
public:
    // Only the colour's name is kept; paintEvent resolves it each time, so a repaint is enough to
    // pick up another colour scheme.
    Box(PulseColor fill, bool outlined, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_outlined(outlined) {
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-point inset keeps the 1-wide outline inside the widget: at width 100 the path
        // runs from 0.5 to 99.5, so the stroke covers 0 to 1 and 99 to 100 and is not clipped.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, ThemedColor(m_fill).resolve());
        if (m_outlined)
            painter.strokePath(shape, QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
    }

private:
    PulseColor m_fill;
    bool m_outlined;
};

// A duplicate candidate: its label on a capsule. Not tappable.
class CandidateChip : public QWidget {
public:
    CandidateChip(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text) {
        // The text is painted rather than held by a label, so assistive tools can learn it only
        // from this name.
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        Appearance::current().followColorScheme(this);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Leaves 12 points left and right and 8 above and below the text. Rounding up matters
        // because the result is an int: a text 80.3 wide needs 104.3 and gets 105, where
        // truncation would cut into the padding.
        return {int(std::ceil(metrics.horizontalAdvance(m_text) + 24)),
                int(std::ceil(metrics.height() + 16))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Hides QWidget::font(), so measuring in sizeHint() and drawing in paintEvent() use the same
    // font. Calling setFont() on a chip therefore changes neither.
    QFont font() const { return PulseFont::makeSystem(13, PulseFont::heavy); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(shape, ThemedColor(PulseColor::PulseSurface2).resolve());
        painter.strokePath(shape, QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
        painter.setFont(font());
        painter.setPen(ThemedColor(PulseColor::PulseInk).resolve());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// Empties a layout and destroys its widgets. takeAt() hands over only the item, and a layout does
// not own its widgets, so both are deleted. Deletion is immediate, so this must not run from a
// signal of a widget inside the layout; the assumptions toggle sits outside the layouts cleared
// here. Widgets in a nested layout would not be deleted, so rows are added as single widgets.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// Depends on nothing but its two arguments, so the same payload and flag give the same Display and
// no widget is needed to check the wording.
ProposeFoodEstimateCard::Display ProposeFoodEstimateCard::derive(const Fields& fields,
                                                                 bool showAllAssumptions) {
    using ToolCardFigures::clampedInt;
    using ToolJson::clampedWholeNumber;
    const ProposeFoodEstimateResponse& estimate = fields.payload;
    Display d;
    d.eyebrow = tr("ESTIMATE");
    d.title = estimate.name;
    // Only medium earns the blue badge; every other confidence falls back to the muted
    // "Estimated".
    d.confidence = estimate.confidence == EstimateConfidence::medium
                       ? Badge{tr("Reviewed estimate"), PulseColor::PulseBlue}
                       : Badge{tr("Estimated"), PulseColor::PulseInkMute};
    // Any other weight source leaves the badge unset, and apply() then hides it.
    if (estimate.weightSource == EstimateWeightSource::measured)
        d.source = Badge{tr("Camera estimate"), PulseColor::PulseInkMute};
    else if (estimate.weightSource == EstimateWeightSource::userStated)
        d.source = Badge{tr("You stated"), PulseColor::PulseInkMute};
    for (qsizetype i = 0; i < estimate.items.size(); ++i) {
        const EstimateItem& item = estimate.items[i];
        // The position is part of the key, so an id that occurs at positions 0 and 2 still yields
        // two different keys, ending in "#0" and "#2".
        Item row{item.id.toString(QUuid::WithoutBraces) + QLatin1Char('#') + QString::number(i),
                 wholeText(item.amountG) + QStringLiteral("g"), item.name, std::nullopt};
        // An item without a contribution keeps its pills empty, and its row then shows only amount
        // and name. The figures are positional, in the order protein, fat, carbs, kilocalories;
        // swapping two would still compile.
        if (const auto& c = item.contribution) {
            row.pills = MacroFigures{clampedInt(clampedWholeNumber(c->proteinG)),
                                     clampedInt(clampedWholeNumber(c->fatG)),
                                     clampedInt(clampedWholeNumber(c->carbsG)),
                                     clampedInt(clampedWholeNumber(c->kcal))};
        }
        d.items.append(row);
    }
    // Up to two assumptions are shown in full without a toggle. With five, the folded card shows
    // the first two and "Show all (5)", the unfolded one all five and "Show less". The limits here
    // and in the toggle test below belong together: if only one moved, entries could be cut off
    // with no way to reveal them.
    const qsizetype count = estimate.assumptions.size();
    d.assumptions =
        showAllAssumptions || count <= 2 ? estimate.assumptions : estimate.assumptions.mid(0, 2);
    if (count >= 3)
        d.assumptionsToggle = showAllAssumptions ? tr("Show less") : tr("Show all (%1)").arg(count);
    if (const auto& warning = estimate.kcalBalanceWarning) {
        // Both figures rounded halves away from zero.
        d.balanceNote =
            EstimateTexts::kcalBalanceNoteText(ToolJson::clampedWholeNumber(warning->computed),
                                               ToolJson::clampedWholeNumber(warning->stated));
    }
    for (const EstimateDupCandidate& candidate : estimate.dupCandidates)
        d.candidates.append(EstimateTexts::dupCandidateLabel(candidate.name, candidate.brand));

    // Builds the spoken summary as whole sentences. Three items weighing 350 g in all under the
    // name "Soup" start with "Estimate for Soup. 3 items on the plate. Full portion about 350
    // grams:". The plate sentence is left out when there are no items, and the macros are those of
    // the full portion, not per 100 g.
    QStringList sentences{QStringLiteral("Estimate for ") + estimate.name + QLatin1Char('.')};
    if (!estimate.items.isEmpty())
        sentences.append(QString::number(estimate.items.size()) +
                         QStringLiteral(" items on the plate."));
    const EstimateMacroSet& full = estimate.fullPortion;
    sentences.append(
        QStringLiteral("Full portion about ") + wholeText(estimate.fullQuantityG) +
        QStringLiteral(" grams: ") + wholeText(full.proteinG) + QStringLiteral(" grams protein, ") +
        wholeText(full.fatG) + QStringLiteral(" grams fat, ") + wholeText(full.carbsG) +
        QStringLiteral(" grams carbs, ") + wholeText(full.kcal) + QStringLiteral(" kilocalories."));
    d.accessibleLabel = sentences.join(QLatin1Char(' '));
    return d;
}

ProposeFoodEstimateCard::ProposeFoodEstimateCard(Fields fields, QWidget* parent)
    : PayloadToolCard(std::move(fields), 8, PulseColor::PulseBg, parent) {
    // This card is padded 12 points on every side.
    content()->setContentsMargins(12, 12, 12, 12);
    content()->setSpacing(12);

    // This layout has no parent widget until it is added to the content below, so its widgets are
    // given the card as parent explicitly.
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseBlue, this);
    header->addWidget(m_eyebrow);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = new ToolCardText(PulseFont::heavy17(), PulseColor::PulseInk, 0, this);
    // The stretch gives the title all spare width and pushes the badge to the trailing edge; top
    // alignment keeps the badge beside the first line when the title wraps.
    titleRow->addWidget(m_title, 1, Qt::AlignTop);
    m_confidence = new EstimateBadge({}, this);
    titleRow->addWidget(m_confidence, 0, Qt::AlignTop);
    header->addLayout(titleRow);
    m_source = new EstimateBadge({}, this);
    header->addWidget(m_source, 0, Qt::AlignLeft);
    content()->addLayout(header);

    m_itemsBox = new Box(PulseColor::PulseSurface, true, this);
    auto* itemsBox = new QVBoxLayout(m_itemsBox);
    itemsBox->setContentsMargins(12, 8, 12, 8);
    itemsBox->setSpacing(0);
    itemsBox->addWidget(
        ToolCardPieces::eyebrow(tr("ON THE PLATE"), PulseColor::PulseInkMute, m_itemsBox));
    itemsBox->addSpacing(8);
    // The rows get a host of their own so that clearing m_items leaves the "ON THE PLATE" heading,
    // which lives in the outer layout, untouched.
    auto* itemsHost = new QWidget(m_itemsBox);
    m_items = new QVBoxLayout(itemsHost);
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(0);
    itemsBox->addWidget(itemsHost);
    content()->addWidget(m_itemsBox);

    m_macros = new EstimateTwoRowMacros({}, this);
    content()->addWidget(m_macros);

    m_assumptionsBox = new QWidget(this);
    auto* assumptions = new QVBoxLayout(m_assumptionsBox);
    assumptions->setContentsMargins(0, 0, 0, 0);
    assumptions->setSpacing(8);
    assumptions->addWidget(
        ToolCardPieces::eyebrow(tr("WHAT WE ASSUMED"), PulseColor::PulseInkMute, m_assumptionsBox));
    // Separated from the heading and the toggle for the same reason: clearing the assumption rows
    // must not delete the button whose click is being handled.
    auto* assumptionsHost = new QWidget(m_assumptionsBox);
    m_assumptions = new QVBoxLayout(assumptionsHost);
    m_assumptions->setContentsMargins(0, 0, 0, 0);
    m_assumptions->setSpacing(8);
    assumptions->addWidget(assumptionsHost);
    auto* toggle = new QPushButton(m_assumptionsBox);
    toggle->setFlat(true);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setFont(PulseFont::makeSystem(13, PulseFont::heavy));
    toggle->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    m_toggle = toggle;
    // The style sheet sets no text colour, so the colour comes from the palette. A palette stores
    // a resolved colour, not a themed one, so it is set once now and again whenever the colour
    // scheme changes.
    const auto recolor = [toggle] {
        QPalette palette = toggle->palette();
        palette.setColor(QPalette::ButtonText, ThemedColor(PulseColor::PulseBlue).resolve());
        toggle->setPalette(palette);
    };
    recolor();
    Appearance::current().followColorScheme(toggle, recolor);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { toggleAssumptions(); });
    assumptions->addWidget(m_toggle, 0, Qt::AlignLeft);
    content()->addWidget(m_assumptionsBox);

    m_noteBox = new Box(PulseColor::PulseSurface, false, this);
    auto* note = new QHBoxLayout(m_noteBox);
    note->setContentsMargins(12, 12, 12, 12);
    note->setSpacing(8);
    note->addWidget(
        new CardSymbol(QStringLiteral("info.circle"), 13, PulseColor::PulseInkMute, m_noteBox), 0,
        Qt::AlignTop);
    m_note = new ToolCardText(PulseFont::medium10(), PulseColor::PulseInkMute, 0, m_noteBox);
    note->addWidget(m_note, 1, Qt::AlignTop);
    content()->addWidget(m_noteBox);

    m_candidatesBox = new QWidget(this);
    auto* candidates = new QVBoxLayout(m_candidatesBox);
    candidates->setContentsMargins(0, 0, 0, 0);
    candidates->setSpacing(8);
    auto* ask =
        new ToolCardText(PulseFont::regular14(), PulseColor::PulseInkSoft, 0, m_candidatesBox);
    ask->setText(tr("Did you mean one of these?"));
    candidates->addWidget(ask);
    m_chips = new QWidget(m_candidatesBox);
    // The layout belongs to m_chips, and apply() reaches it through m_chips->layout(), so no
    // member points to it.
    new FlowLayout(8, m_chips);
    candidates->addWidget(m_chips);
    content()->addWidget(m_candidatesBox);
    // Must come last, since apply() writes to all the widgets created above.
    apply();
}

void ProposeFoodEstimateCard::toggleAssumptions() {
    // Read before apply() rebuilds the rows, because the animation needs the old height as its
    // starting point.
    const int before = m_assumptionsBox->height();
    m_showAll = !m_showAll;
    apply();
    ToolCardMotion::easeHeight(m_assumptionsBox, before);
}

// May run any number of times: texts are overwritten and the variable rows are replaced, not added
// to.
void ProposeFoodEstimateCard::apply() {
    const Display d = display();
    const ProposeFoodEstimateResponse& estimate = fields().payload;
    m_eyebrow->setText(d.eyebrow);
    m_title->setText(d.title);
    m_confidence->setFields({d.confidence.text, d.confidence.color});
    m_source->setVisible(d.source.has_value());
    // Reading an empty optional is undefined, so a hidden badge simply keeps its previous fields.
    if (d.source)
        m_source->setFields({d.source->text, d.source->color});

    clear(m_items);
    for (qsizetype i = 0; i < d.items.size(); ++i) {
        const Item& item = d.items[i];
        auto* row = new QWidget(m_items->parentWidget());
        row->setObjectName(QStringLiteral("item"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(8);
        auto* amount = PulseLabel::label(
            item.amount,
            PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospaced),
            PulseColor::PulseInkMute, row);
        // A fixed width makes the names of all rows start at the same position, whatever the
        // length of the amount.
        amount->setFixedWidth(42);
        layout->addWidget(amount, 0, Qt::AlignTop);
        auto* name = new ToolCardText(PulseFont::makeSystem(13, QFont::Normal),
                                      PulseColor::PulseInk, 2, row);
        name->setText(item.name);
        layout->addWidget(name, 1, Qt::AlignTop);
        if (item.pills) {
            layout->addWidget(
                new MacroPills(
                    {item.pills->p, item.pills->f, item.pills->c, item.pills->kcal, true}, row),
                0, Qt::AlignTop);
        }
        m_items->addWidget(row);
        // Separators go between rows only: three items get two, a single item none.
        if (i + 1 < d.items.size())
            m_items->addWidget(
                new ToolCardSeparator(PulseColor::PulseLineSoft, row->parentWidget()));
    }
    m_itemsBox->setVisible(!d.items.isEmpty());

    // This type wants kilocalories, protein, carbs, fat, unlike the protein, fat, carbs order of
    // the pills. The amounts are handed over unrounded.
    const auto amounts = [](const EstimateMacroSet& set) {
        return EstimateTwoRowMacros::Amounts{set.kcal, set.proteinG, set.carbsG, set.fatG};
    };
    m_macros->setFields(
        {amounts(estimate.per100g), amounts(estimate.fullPortion), estimate.fullQuantityG});

    // Only the assumptions chosen by derive() get a row. The box itself goes by the payload's full
    // list, so folding never hides it.
    clear(m_assumptions);
    for (const QString& text : d.assumptions) {
        auto* row = new QWidget(m_assumptions->parentWidget());
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(PulseLabel::label(QStringLiteral("\u2022"), PulseFont::regular14(),
                                            PulseColor::PulseInkMute, row),
                          0, Qt::AlignTop);
        auto* line = new ToolCardText(PulseFont::regular14(), PulseColor::PulseInkSoft, 0, row);
        line->setText(text);
        layout->addWidget(line, 1, Qt::AlignTop);
        m_assumptions->addWidget(row);
    }
    m_assumptionsBox->setVisible(!estimate.assumptions.isEmpty());
    m_toggle->setVisible(d.assumptionsToggle.has_value());
    m_toggle->setText(d.assumptionsToggle.value_or(QString()));

    // The box is hidden along with its symbol and padding, so a missing note leaves no empty frame
    // behind.
    m_noteBox->setVisible(d.balanceNote.has_value());
    m_note->setText(d.balanceNote.value_or(QString()));

    clear(m_chips->layout());
    for (const QString& label : d.candidates)
        m_chips->layout()->addWidget(new CandidateChip(label, m_chips));
    m_candidatesBox->setVisible(!d.candidates.isEmpty());
    setAccessibleName(d.accessibleLabel);
}

/*
 * Shows a proposed meal plan grouped by meal, with totals, what remains of the targets, and
 * buttons to save, mark eaten or discard it. New data enters through setFields(), which stores the
 * fields and calls apply(); apply() derives a Display and hands it to the child widgets, and
 * clicks leave as signals without changing the fields. rebuildRows() reuses the row widgets while
 * the item keys are unchanged. The height depends on the width, because the two main buttons sit
 * side by side or stacked, so PlanActionRow has to settle its direction before the card is
 * measured.
 */
#include "chat/tools/views/MealPlanCard.h"

#include "chat/tools/MealGroups.h"
#include "chat/tools/ToolJson.h"
#include "chat/tools/views/PlanMealHeader.h"
#include "chat/tools/views/PlanMealItemRow.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TextCapitalization.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QResizeEvent>
#include <QtMath>

#include <limits>

namespace {

using ToolJson::clampedWholeNumber;

// "Save plan" / "Saved": a capsule outlined in the button's colour.
class SavePlanButton : public QAbstractButton {
public:
    explicit SavePlanButton(QWidget* parent)
        : QAbstractButton(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        Appearance::current().followColorScheme(this);
    }

    // Takes over everything the button draws. The size hint depends on the text and the checkmark,
    // so the row has to measure again after this; apply() sees to that by calling setShown() next.
    void present(const MealPlanCard::Display& d) {
        m_text = d.saveText;
        m_color = d.saveColor;
        m_check = d.saveCheckmark;
        m_outline = d.saveOutlineOpacity;
        setEnabled(d.saveEnabled);
        setAccessibleName(d.saveTitle);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font13());
        const qreal check = m_check ? 13 + 6 : 0;
        return QSize(qCeil(metrics.horizontalAdvance(m_text) + check + 32),
                     qCeil(metrics.height() + 20));
    }
    // A minimum width of 0 lets a layout make the button narrower than its text, while the height
    // is kept.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_color.resolve();
        QColor outline = color;
        outline.setAlphaF(outline.alphaF() * m_outline);
        painter.setPen(QPen(outline, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
        const QFontMetricsF metrics(font13());
        const qreal check = m_check ? 13 + 6 : 0;
        const qreal textWidth = metrics.horizontalAdvance(m_text);
        // Checkmark and text are centred as one block: at width 200 with a 41 wide text and the 19
        // for the checkmark, x is 70 and the text starts at 89.
        qreal x = (width() - textWidth - check) / 2;
        if (m_check) {
            const QRectF box(x, (height() - 13) / 2.0, 13, 13);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemedColor(PulseColor::PulseGood).resolve());
            painter.drawEllipse(box);
            ToolCardSymbol::paint(painter, ToolCardSymbol::Shape::checkmark,
                                  box.adjusted(3, 3, -3, -3), Qt::white);
            x += check;
        }
        painter.setFont(font13());
        painter.setPen(color);
        // The extra pixel gives the text room for rounding, as drawText() clips at its rectangle.
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter, m_text);
    }

private:
    static QFont font13() { return PulseFont::makeSystem(13, PulseFont::semibold); }

    QString m_text;
    ThemedColor m_color = PulseColor::PulseBlue;
    bool m_check = false;
    qreal m_outline = 0.45;
};

// "Discard": a plain text button across the width.
class DiscardButton : public QAbstractButton {
public:
    explicit DiscardButton(QWidget* parent)
        : QAbstractButton(parent) {
        // The class has no Q_OBJECT, so a plain tr() would look the strings up under
        // QAbstractButton; the card's tr() keeps them in the card's own context.
        setText(MealPlanCard::tr("Discard"));
        setAccessibleName(MealPlanCard::tr("Discard this plan"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        Appearance::current().followColorScheme(this);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(PulseFont::regular14());
        return QSize(qCeil(metrics.horizontalAdvance(text())), qCeil(metrics.height() + 20));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(PulseFont::regular14());
        painter.setPen(ThemedColor(PulseColor::PulseInkMute).resolve());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The save and mark-eaten buttons: side by side at equal widths when both fit
// the row, else stacked with the save button on top.
class PlanActionRow : public QWidget {
public:
    PlanActionRow(QWidget* first, QWidget* second, QWidget* parent)
        : QWidget(parent)
        , m_first(first)
        , m_second(second) {
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(8);
        m_layout->addWidget(first, 1);
        m_layout->addWidget(second, 1);
    }

    bool sideBySide() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

    // Which of the two buttons the card shows (a widget not yet shown counts
    // as hidden to Qt, so the row keeps its own account).
    void setShown(bool first, bool second) {
        m_first->setVisible(first);
        m_second->setVisible(second);
        // fit() measures the buttons listed in m_shown, so this has to be set before the call.
        m_shown = {first, second};
        fit(width());
        updateGeometry();
    }

    // The direction for `width`: side by side only when both natural widths
    // fit. The row's height follows, so that the card's own height for a
    // width is right before it is shown.
    void fit(int width) {
        const bool side = fitsSideBySide(width);
        const auto direction = side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (direction != m_layout->direction())
            m_layout->setDirection(direction);
        int tallest = 0;
        int sum = 0;
        for (QWidget* w : shownButtons()) {
            tallest = std::max(tallest, w->sizeHint().height());
            sum += w->sizeHint().height();
        }
        // Button heights of 36 and 40 give 40 side by side and 36 + 40 + 8 = 84 stacked. The
        // spacing is added once, which is right because stacking happens with two shown buttons
        // and not with fewer.
        const int height = side ? tallest : sum + m_layout->spacing();
        // setFixedHeight() can bring another resizeEvent() and so another fit(); doing nothing
        // when the height already matches ends that loop.
        if (height != this->height() || minimumHeight() != height)
            setFixedHeight(height);
    }

    bool hasHeightForWidth() const override { return true; }
    // The same sum as in fit(), but without changing the layout; the two have to stay in step or
    // the row is given a height it does not take.
    int heightForWidth(int width) const override {
        int tallest = 0;
        int sum = 0;
        for (QWidget* w : shownButtons()) {
            tallest = std::max(tallest, w->sizeHint().height());
            sum += w->sizeHint().height();
        }
        return fitsSideBySide(width) ? tallest : sum + m_layout->spacing();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        fit(event->size().width());
        QWidget::resizeEvent(event);
    }

private:
    QList<QWidget*> shownButtons() const {
        QList<QWidget*> shown;
        if (m_shown.first)
            shown.append(m_first);
        if (m_shown.second)
            shown.append(m_second);
        return shown;
    }
    bool fitsSideBySide(int width) const {
        const QList<QWidget*> shown = shownButtons();
        if (shown.size() < 2)
            return true;
        // Natural widths of 120 and 150 need 120 + 8 + 150 = 278: a row of 278 keeps one line, a
        // row of 277 stacks.
        return width >=
               shown[0]->sizeHint().width() + m_layout->spacing() + shown[1]->sizeHint().width();
    }

    QWidget* m_first;
    QWidget* m_second;
    QBoxLayout* m_layout;
    std::pair<bool, bool> m_shown{true, true};
};

} // namespace

QString MealPlanCard::groupTitle(const QString& key) {
    // QT_TR_NOOP marks the titles for translation without translating them; that happens in
    // tr(title) below, at each call, so the static table does not freeze one language.
    static const std::pair<const char*, const char*> known[] = {
        {"breakfast", QT_TR_NOOP("Breakfast")}, {"lunch", QT_TR_NOOP("Lunch")},
        {"dinner", QT_TR_NOOP("Dinner")},       {"snack", QT_TR_NOOP("Snack")},
        {"other", QT_TR_NOOP("Other")},
    };
    for (const auto& [name, title] : known) {
        if (key == QLatin1String(name))
            return tr(title);
    }
    // A meal type outside the table still gets a title made from its key. The match above is
    // exact, so "Lunch" with a capital also comes here.
    return capitalizedWords(key, QLocale(), QStringLiteral("-"));
}

// The types are collected in the order of plan.meals, so each position in a group is an index into
// that list; rebuildRows() uses it to fetch the meal. The list must not be reordered in between.
QList<MealPlanCard::Section> MealPlanCard::sections(const ProposeMealPlanOutput& plan) {
    QList<std::optional<QString>> types;
    for (const ProposeMealPlanOutput::Meal& meal : plan.meals)
        types.append(meal.mealType);
    QList<Section> result;
    for (const MealGroups::Group& group :
         MealGroups::group(types, MealGroups::OtherPlace::whereItOccurs)) {
        Section section;
        section.key = group.key;
        section.title = groupTitle(group.key);
        // Totals come with the plan and are not summed here; a group that has no entry under its
        // key keeps its default totals.
        if (plan.mealTotals) {
            const auto it = plan.mealTotals->constFind(group.key);
            if (it != plan.mealTotals->constEnd())
                section.totals = *it;
        }
        section.items = group.positions;
        result.append(section);
    }
    return result;
}

// Builds the text read for the whole card. Three items in two groups with 90 g protein and 1500
// kcal against a target of 2000 kcal give "Meal plan proposed. 3 items across 2 meals. Total: 90
// grams protein, 1500 kilocalories. 500 kilocalories left."
QString MealPlanCard::sentence(const ProposeMealPlanOutput& plan) {
    const qsizetype groups = sections(plan).size();
    QStringList pieces{QStringLiteral("Meal plan proposed.")};
    // "items" stays plural for one item too; only "meal" follows its count.
    pieces.append(QString::number(plan.meals.size()) + QStringLiteral(" items across ") +
                  QString::number(groups) +
                  (groups == 1 ? QStringLiteral(" meal.") : QStringLiteral(" meals.")));
    pieces.append(
        QStringLiteral("Total: ") + QString::number(clampedWholeNumber(plan.totals.proteinG)) +
        QStringLiteral(" grams protein, ") + QString::number(clampedWholeNumber(plan.totals.kcal)) +
        QStringLiteral(" kilocalories."));
    // Rounding after the subtraction matters: 2000.4 - 1500.6 is 499.8 and reads as 500, while
    // rounding both sides first would give 2000 - 1501 = 499. Without targets the text ends at the
    // total.
    if (plan.targets) {
        // The difference first, rounded once.
        const qint64 d = clampedWholeNumber(plan.targets->kcal - plan.totals.kcal);
        if (d < 0) {
            // The magnitude of the lowest 64-bit value does not fit; it is held.
            const qint64 over =
                d == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -d;
            pieces.append(QString::number(over) + QStringLiteral(" kilocalories over target."));
        } else {
            pieces.append(QString::number(d) + QStringLiteral(" kilocalories left."));
        }
    }
    return pieces.join(QLatin1Char(' '));
}

MealPlanCard::Display MealPlanCard::derive(const Fields& fields) {
    using ToolCardFigures::clampedInt;
    const ProposeMealPlanOutput& plan = fields.payload;
    Display d;
    d.eyebrow = fields.isDiscarded ? tr("DISCARDED") : tr("PLAN PROPOSED");
    d.eyebrowColor = fields.isDiscarded ? PulseColor::PulseInkMute : PulseColor::PulseBlue;
    d.sections = sections(plan);
    d.totals = planMacroFigures(plan.totals);
    // These differences go below zero when the plan exceeds a target; without targets d.remaining
    // stays unset and apply() hides the line with its gap.
    if (plan.targets) {
        d.remaining = MacroRemainingLineFields{
            clampedInt(clampedWholeNumber(plan.targets->proteinG - plan.totals.proteinG)),
            clampedInt(clampedWholeNumber(plan.targets->carbsG - plan.totals.carbsG)),
            clampedInt(clampedWholeNumber(plan.targets->fatG - plan.totals.fatG))};
    }
    // A saved or eaten plan offers no discard button, even if canDiscard is still set.
    const bool savedOrEaten = fields.isSaved || fields.isEaten;
    d.showsSave = fields.canCommit;
    d.showsMarkEaten = fields.canCommitAndEat;
    d.showsDiscard = fields.canDiscard && !savedOrEaten;
    // Discarding overrides the individual buttons: the whole area goes, whatever the other flags
    // say.
    d.showsActionArea = !fields.isDiscarded && (d.showsSave || d.showsMarkEaten || d.showsDiscard);

    d.saveTitle = fields.isSaved ? tr("Plan saved to today") : tr("Save plan to today");
    d.saveText = fields.isSaved ? tr("Saved") : tr("Save plan");
    d.saveColor = fields.isSaved            ? PulseColor::PulseGood
                  : fields.isCommitDisabled ? PulseColor::PulseInkMute
                                            : PulseColor::PulseBlue;
    d.saveCheckmark = fields.isSaved;
    d.saveOutlineOpacity = fields.isSaved ? 0.3 : 0.45;
    d.saveEnabled = !fields.isSaved && !fields.isCommitDisabled;
    // After a save the button stays: it marks the saved entries eaten.
    d.markEatenDisabled = fields.isCommitDisabled;

    d.opacity = fields.isDiscarded ? 0.55 : 1.0;
    d.accessibleLabel = fields.isDiscarded ? tr("Plan discarded") : sentence(plan);
    return d;
}

MealPlanCard::MealPlanCard(Fields fields, QWidget* parent)
    : CombinedToolCard(8, PulseColor::PulseBg, parent)
    , m_fields(std::move(fields)) {
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseBlue, this);
    content()->addWidget(m_eyebrow);
    const auto body =
        ToolCardPieces::groupedRowsWithTotals(content(), tr("TOTAL PLANNED"), 8, this);
    m_rowsBox = body.rowsBox;
    m_rowsLayout = body.rows;
    m_totals = body.totals;
    m_remainingGap = body.remainingGap;
    m_remaining = body.remaining;
    m_actionGap = ToolCardPieces::gap(12, this);
    content()->addWidget(m_actionGap);

    m_actions = new QWidget(this);
    auto* actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    auto* save = new SavePlanButton(m_actions);
    m_save = save;
    m_markEaten = new MarkEatenButton({}, m_actions);
    // The capability is checked when the signal comes, against the current fields, so the
    // connection made here holds for later payloads.
    connect(m_markEaten, &MarkEatenButton::markRequested, this, [this] {
        if (m_fields.canCommitAndEat)
            emit commitAndEatRequested();
    });
    m_saveRow = new PlanActionRow(save, m_markEaten, m_actions);
    actions->addWidget(m_saveRow);
    m_discard = new DiscardButton(m_actions);
    actions->addWidget(m_discard);
    content()->addWidget(m_actions);

    // canCommit is checked again here, while the saved and disabled states rely on present()
    // having disabled the button, since a disabled button sends no click.
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (!m_fields.canCommit)
            return;
        Haptics::impact(HapticImpactStyle::light);
        emit commitRequested();
    });
    connect(m_discard, &QAbstractButton::clicked, this, [this] {
        if (!m_fields.canDiscard)
            return;
        Haptics::impact(HapticImpactStyle::light);
        emit discardRequested();
    });
    apply();
}

void MealPlanCard::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

QList<PlanMealItemRow*> MealPlanCard::rows() const {
    QList<PlanMealItemRow*> result;
    for (const auto& row : m_rows) {
        if (row)
            result.append(row);
    }
    return result;
}

QAbstractButton* MealPlanCard::saveButton() const {
    return m_save;
}

QAbstractButton* MealPlanCard::discardButton() const {
    return m_discard;
}

bool MealPlanCard::actionsSideBySide() const {
    return static_cast<PlanActionRow*>(m_saveRow)->sideBySide();
}

// Despite being const, this changes the row: fit() sets its direction and fixed height for the
// asked width, less the padding on both sides. That has to come before the base call, so that the
// row is measured in its new state.
int MealPlanCard::heightForWidth(int width) const {
    // The buttons' row decides between side by side and stacked first.
    static_cast<PlanActionRow*>(m_saveRow)->fit(width - 2 * horizontalPadding);
    return CombinedToolCard::heightForWidth(width);
}

MarkEatenButton::Fields MealPlanCard::markEatenFields(const Display& d) const {
    return {d.markEatenDisabled, m_fields.inFlight, m_fields.errorAtSettle, m_fields.isEaten};
}

// Either refreshes the present rows or rebuilds them all; nothing in between is attempted. Adding,
// removing or moving an item changes the key list and leads to a rebuild.
void MealPlanCard::rebuildRows(const Display& d) {
    // Rows are known by their item's id and position (ids may repeat), so an
    // unfolded name survives a new payload with the same items.
    QStringList keys;
    for (const Section& section : d.sections) {
        // Section keys are in the list too, so an item moving to another meal is noticed. Two
        // items with the id a1 under lunch give "#lunch", "a1@0", "a1@1".
        keys.append(QStringLiteral("#") + section.key);
        for (qsizetype position : section.items)
            keys.append(m_fields.payload.meals.at(position).id() + QLatin1Char('@') +
                        QString::number(position));
    }
    const bool struck = m_fields.isDiscarded;
    if (keys == m_rowKeys) {
        // The counters run over the flat lists in the order the build below filled them: one
        // header for each section, and rows counted on across sections.
        qsizetype header = 0;
        qsizetype row = 0;
        for (const Section& section : d.sections) {
            m_headers.at(header++)->setFields({section.title, section.totals});
            for (qsizetype position : section.items)
                m_rows.at(row++)->setFields({m_fields.payload.meals.at(position), struck});
        }
        return;
    }
    // Open and closed states are saved before the rows go. m_itemKeys runs parallel to m_rows, and
    // m_expanded is kept across rebuilds, so an item that leaves and returns at the same position
    // gets its state back.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i))
            m_expanded.insert(m_itemKeys.value(i), m_rows.at(i)->expanded());
    }
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        // Later: a row's own tap may have brought this redraw.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // From here the old rows are no longer reachable through rows(), although the objects live on
    // until control returns to the event loop.
    m_headers.clear();
    m_rows.clear();
    QStringList rowKeys;
    for (const Section& section : d.sections) {
        auto* header = new PlanMealHeader({section.title, section.totals}, m_rowsBox);
        m_rowsLayout->addWidget(header);
        m_headers.append(header);
        for (qsizetype i = 0; i < section.items.size(); ++i) {
            const qsizetype position = section.items.at(i);
            const ProposeMealPlanOutput::Meal& meal = m_fields.payload.meals.at(position);
            const QString key = meal.id() + QLatin1Char('@') + QString::number(position);
            auto* box = new QWidget(m_rowsBox);
            auto* layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 8, 0, 8);
            auto* row = new PlanMealItemRow({meal, struck}, box);
            if (m_expanded.value(key))
                row->toggleExpanded();
            layout->addWidget(row);
            m_rowsLayout->addWidget(box);
            m_rows.append(row);
            rowKeys.append(key);
            if (i + 1 < section.items.size())
                m_rowsLayout->addWidget(
                    new ToolCardSeparator(PulseColor::PulseLineSoft, m_rowsBox));
        }
    }
    m_rowKeys = keys;
    m_itemKeys = rowKeys;
}

void MealPlanCard::apply() {
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    m_eyebrow->setColor(d.eyebrowColor);
    rebuildRows(d);
    m_totals->setFields(d.totals);
    m_remainingGap->setVisible(d.remaining.has_value());
    m_remaining->setVisible(d.remaining.has_value());
    if (d.remaining)
        m_remaining->setFields(*d.remaining);
    m_actionGap->setVisible(d.showsActionArea);
    m_actions->setVisible(d.showsActionArea);
    // The save button takes its new text first, because setShown() measures its size hint to
    // choose the direction.
    static_cast<SavePlanButton*>(m_save)->present(d);
    static_cast<PlanActionRow*>(m_saveRow)->setShown(d.showsSave, d.showsMarkEaten);
    // The button follows every render, shown or not, so its phase stays true.
    m_markEaten->setFields(markEatenFields(d));
    m_saveRow->setVisible(d.showsSave || d.showsMarkEaten);
    m_discard->setVisible(d.showsDiscard);
    setAccessibleName(d.accessibleLabel);
    // One opacity effect is kept and updated while the card is dimmed. At full opacity it is
    // removed, and setGraphicsEffect(nullptr) also deletes it.
    if (d.opacity < 1) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(d.opacity);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    // Rows, texts and buttons may have changed the height, so the parent layout is told to ask
    // again.
    updateGeometry();
    update();
}

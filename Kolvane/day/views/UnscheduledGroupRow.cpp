/*
 * Shows plan entries without a meal slot as a foldable group: a painted header above a list of
 * tappable rows. derive() turns the entries into texts and figures, and the constructor builds the
 * widgets from them by index. A tap on a row emits entryTapped with the values the amount editor
 * needs, while a tap on the header goes through setExpanded(). That method holds the folding state
 * and either jumps to the new state or animates the chevron and the list together.
 */
#include "day/views/UnscheduledGroupRow.h"

#include "day/SlotCardChrome.h"
#include "day/views/DayPainting.h"
#include "day/views/EntryQuantityCell.h"
#include "day/views/PlanEntryMark.h"
#include "day/views/SlotRowButtonStyle.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Shared by the quantity cell and the calorie figure, so digits have the same width in both.
QFont figureFont() {
    return PulseFont::makeSystemVariant(10, QFont::Bold, PulseFont::Variant::monospaced);
}

// The header: "UNSCHEDULED", the count and total, and a chevron that points
// down while the group is open.
class GroupHeader : public QAbstractButton {
public:
    explicit GroupHeader(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Appearance::current().followColorScheme(this);
    }
    bool open = false;
    // How far the chevron has turned towards open: 0 folded, 1 open.
    qreal turn = 0;
    // The vertical policy is Fixed, so layouts use 44 as the height; 320 is only a preferred
    // width, as the header may expand.
    QSize sizeHint() const override { return {320, 44}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Has to come first, since the texts and the chevron are painted over it.
        SlotRowButtonStyle::paintBackground(painter, *this);
        const QFont eyebrow = PulseEyebrow::font();
        const QString label = UnscheduledGroupRow::tr("UNSCHEDULED");
        painter.setFont(eyebrow);
        painter.setPen(ThemedColor(PulseColor::PulseInkQuiet).resolve());
        const qreal eyebrowWidth = QFontMetricsF(eyebrow).horizontalAdvance(label);
        painter.drawText(QRectF(0, 0, eyebrowWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         label);
        const qreal textLeft = eyebrowWidth + 12;
        const qreal chevronLeft = width() - 12;
        painter.setFont(PulseFont::regular14());
        painter.setPen(ThemedColor(PulseColor::PulseInkSoft).resolve());
        // The text gets what is left between the label and the chevron, less a gap of 8. With a
        // width of 320 and a label 80 wide it runs from 92 to 300; in a very narrow header qMax
        // stops the width from going negative.
        painter.drawText(QRectF(textLeft, 0, qMax<qreal>(0, chevronLeft - 8 - textLeft), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        // Pointing right when folded, turned a quarter clockwise when open.
        DayPainting::chevron(painter, QPointF(width() - 6, height() / 2.0), 9,
                             ThemedColor(PulseColor::PulseInkQuiet).resolve(), -90 * (1 - turn));
    }
};

// An entry row: plain, its children draw it.
class EntryRowButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // QAbstractButton leaves paintEvent() pure virtual, so an override is needed even to draw
    // nothing.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

AmountEditContext UnscheduledGroupRow::editContext(const DayPlanEntry& entry) {
    // An entry without an amount is passed on as 0.
    return {entry.id, entry.food.name,
            entry.amountG ? SlotCardChrome::roundedWhole(*entry.amountG) : 0, entry.mealType,
            entry.verified};
}

UnscheduledGroupRow::Display UnscheduledGroupRow::derive(const QList<DayPlanEntry>& entries) {
    Display d;
    d.kcalTotal = SlotCardChrome::roundedKcalSum(entries);
    // "items" whatever the count, one included.
    d.headerText = QString::number(entries.size()) + QStringLiteral(" items \u00b7 ") +
                   QString::number(d.kcalTotal) + QStringLiteral(" kcal");
    d.headerAccessibleLabel =
        tr("Unscheduled items, %1 items, %2 kcal").arg(entries.size()).arg(d.kcalTotal);
    for (const DayPlanEntry& entry : entries) {
        EntryDisplay e;
        // The missing amount is tested first, so such an entry is pending even when it is marked
        // verified.
        e.status = !entry.amountG   ? QStringLiteral("pending")
                   : entry.verified ? QStringLiteral("eaten")
                                    : QStringLiteral("planned");
        // Stays unset without an amount, and the row then gets no calorie figure. A computed 0 is
        // still set and shown as 0.
        if (entry.amountG)
            e.kcal = SlotCardChrome::entryKcal(entry);
        e.accessibleLabel = e.status + QStringLiteral(": ") + entry.food.name +
                            QStringLiteral(", ") + SlotCardChrome::amountText(entry);
        // One display per entry, in the same order; the constructor relies on this when it pairs
        // them by index.
        d.entries.append(e);
    }
    return d;
}

UnscheduledGroupRow::UnscheduledGroupRow(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("UnscheduledGroupRow"));
    const Display d = derive(m_fields.entries);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new GroupHeader(this);
    m_header->setText(d.headerText);
    m_header->setAccessibleName(d.headerAccessibleLabel);
    m_header->setAccessibleDescription(tr("Shows plan entries with no meal slot."));
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        setExpanded(!m_expanded);
    });
    layout->addWidget(m_header);

    // One container for the rows lets setExpanded() hide or fade them all at once.
    m_list = new QWidget(this);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 4, 0, 0);
    list->setSpacing(0);
    for (int i = 0; i < m_fields.entries.size(); ++i) {
        const DayPlanEntry& entry = m_fields.entries.at(i);
        auto* row = new EntryRowButton(m_list);
        row->setObjectName(QStringLiteral("UnscheduledEntryRow"));
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedHeight(34);
        // A button gives its children the button text colour; these labels
        // keep their own.
        row->setBackgroundRole(QPalette::Window);
        row->setAccessibleName(d.entries.at(i).accessibleLabel);
        row->setAccessibleDescription(tr("Opens the amount editor."));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(new PlanEntryMark(entry.verified, row));
        const ThemedColor nameColor = !entry.amountG   ? PulseColor::PulseInkQuiet
                                      : entry.verified ? PulseColor::PulseInk
                                                       : PulseColor::PulseInkSoft;
        auto* name = PulseLabel::label(entry.food.name, PulseFont::regular17(), nameColor, row);
        // Ignored keeps a long name from widening the row. The name takes the space the other
        // cells leave, with 40 as its least width.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setMinimumWidth(40);
        line->addWidget(name, 1);
        line->addSpacing(8);
        line->addWidget(
            new EntryQuantityCell({entry.amountG, std::nullopt, false, figureFont(), 0}, row));
        if (const auto kcal = d.entries.at(i).kcal) {
            auto* figure = PulseLabel::label(QString::number(*kcal), figureFont(),
                                             PulseColor::PulseInkQuiet, row);
            figure->setMinimumWidth(34);
            figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(figure);
        }
        // Lets presses on the labels reach the row button beneath them. It must follow the last
        // child added, as a child created later would catch the mouse itself.
        for (QWidget* child : row->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Copied into the lambda, so a tap sends the values the row was built with and does not
        // depend on the loop's reference.
        const AmountEditContext context = editContext(entry);
        connect(row, &QAbstractButton::clicked, this,
                [this, context] { emit entryTapped(context); });
        list->addWidget(row);
        m_rows.append(row);
    }
    layout->addWidget(m_list);
    Appearance::current().followColorScheme(this);
    // The widget is not visible yet during construction, so this sets the first state without
    // animation. It needs both the header and the list to exist.
    setExpanded(m_fields.expanded);
}

// Can be called in the middle of an animation: the old motion is dropped and the new one carries
// on from the chevron's current angle.
void UnscheduledGroupRow::setExpanded(bool expanded) {
    m_expanded = expanded;
    auto* header = static_cast<GroupHeader*>(m_header);
    header->open = expanded;
    // Must go before the effect is cleared, because the motion's lambda holds a raw pointer to the
    // effect and setGraphicsEffect() deletes the old one. Deleting a running animation does not
    // emit finished, so the old end handler cannot hide or show the list later.
    delete m_motion;
    m_list->setGraphicsEffect(nullptr);
    const qreal target = expanded ? 1 : 0;
    if (!isVisible() || Appearance::current().reduceMotion()) {
        header->turn = target;
        header->update();
        m_list->setVisible(expanded);
        return;
    }
    // The chevron turns and the entry list fades within one ease-out.
    auto* fade = new QGraphicsOpacityEffect(m_list);
    fade->setOpacity(expanded ? 0 : 1);
    m_list->setGraphicsEffect(fade);
    // Shown when folding too, so that the fade can be seen; the finished handler hides the list
    // afterwards.
    m_list->setVisible(true);
    auto* motion = new QVariantAnimation(this);
    motion->setStartValue(header->turn);
    motion->setEndValue(target);
    motion->setDuration(220);
    motion->setEasingCurve(QEasingCurve::OutCubic);
    const qreal from = header->turn;
    connect(motion, &QVariantAnimation::valueChanged, this,
            [header, fade, from, target](const QVariant& value) {
                header->turn = value.toReal();
                header->update();
                // Progress is measured from the starting turn, not from 0. Folding from 0.4, a
                // value of 0.1 gives (0.1 - 0.4) / (0 - 0.4) = 0.75, so the opacity is 0.25. Equal
                // ends count as done, which avoids dividing by zero when the state is set again
                // unchanged.
                const qreal done = from == target ? 1 : (value.toReal() - from) / (target - from);
                fade->setOpacity(target > 0 ? done : 1 - done);
            });
    // Drops the effect so the open list is drawn directly again, and hides the list if this motion
    // was folding it.
    connect(motion, &QVariantAnimation::finished, this, [this, expanded] {
        m_list->setGraphicsEffect(nullptr);
        m_list->setVisible(expanded);
    });
    m_motion = motion;
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

/*
 * Shows the viewed day at the top of the chat: drawer button, title, calories, macro bars, and
 * buttons for logging weight and training. The widgets are built once; after that each model
 * signal or colour scheme change runs refresh, which has derive turn the model's values into a
 * Display and copies that into the widgets. Derive touches no widget, so the rules for texts and
 * colours stay apart from the layout. Taps change nothing here directly: the drawer button calls
 * the model, and the other buttons emit sheetRequested for whoever listens.
 */
#include "day/views/ChatHeader.h"

#include "day/ChatHeaderModel.h"
#include "day/RelativeDayFormat.h"
#include "day/views/DayTypeChipRow.h"
#include "platform/CheckedRounding.h"
#include "ui/Appearance.h"
#include "ui/GlassControlModifier.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <limits>

namespace {

// Reads one macro, picked by member pointer, as whole grams. Absent macros, an absent field, a
// value that roundedInteger gives no result for and one outside int all become 0; 3000000000, for
// instance, is above the int limit of 2147483647 and gives 0.
int gramsOf(const std::optional<DayMacros>& macros, std::optional<double> DayMacros::*field) {
    if (!macros)
        return 0;
    const auto& value = (*macros).*field;
    if (!value)
        return 0;
    const auto rounded = roundedInteger(*value);
    if (!rounded || *rounded > std::numeric_limits<int>::max() ||
        *rounded < std::numeric_limits<int>::min())
        return 0;
    return int(*rounded);
}

// The lowest qint64 has no positive counterpart, so negating it would overflow. It becomes the
// highest value instead, one less than its true size.
qint64 magnitude(qint64 value) {
    if (value == std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::max();
    return value < 0 ? -value : value;
}

// A plain button whose face is the widgets laid out in it: the whole face
// takes clicks, Tab reaches it, and Space or Return presses it. The face's
// parts only show it.
class FaceButton : public QAbstractButton {
public:
    FaceButton(std::function<void()> onTap, QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // Tab focus alone means a mouse click does not move the keyboard focus here.
        setFocusPolicy(Qt::TabFocus);
        // As a plain container: it gives and takes room as its face does.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    }
    template <typename Part>
    Part* part(Part* widget) {
        // Lets presses pass through the child to the button beneath; otherwise a child that
        // handled the mouse itself could leave dead spots on the face.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        return widget;
    }

protected:
    // QAbstractButton leaves this pure virtual. The child widgets draw the face, so there is
    // nothing to paint here.
    void paintEvent(QPaintEvent*) override {}
};

// A plain button whose face is one label, over its whole frame.
class LabelButton : public FaceButton {
public:
    LabelButton(std::function<void()> onTap, QWidget* parent)
        : FaceButton(std::move(onTap), parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_label = part(new PulseLabel(QString(), this));
        // Training types come from the day's data, so the text is shown literally and never read
        // as markup.
        m_label->setTextFormat(Qt::PlainText);
        layout->addWidget(m_label);
    }
    PulseLabel* label() const { return m_label; }

private:
    PulseLabel* m_label = nullptr;
};

// The round glass button with the drawer symbol; the whole 44-point square
// takes taps.
class DrawerButton : public QAbstractButton {
public:
    explicit DrawerButton(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("drawerButton"));
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 40-point face sits at the left edge and is centred vertically: in the 44-point
        // square it covers x from 0 to 40 and y from 2 to 42.
        const QRectF face(0, (height() - 40) / 2.0, 40, 40);
        GlassControlModifier{GlassShape::circle(), 1}.paint(painter, face);
        TemplateImage::paintSymbol(painter, QStringLiteral("line.3.horizontal"), face.center(), 17,
                                   PulsePalette::color(PulseColor::PulseInk));
    }
};

} // namespace

// Computes everything the header shows from the inputs and the locale. A missing state means the
// day is still loading: the headline is 0, the details are hidden and the summary says so. With
// 2000 as target, 2350 eaten and no remaining value in the state, left is -350, so the headline is
// 350 in the bad colour with the caption for kcal over.
ChatHeader::Display ChatHeader::derive(const Inputs& in, const QLocale& locale) {
    Display d;
    d.title = RelativeDayFormat::titleUppercased(in.currentDate, in.now);
    d.drawerAccessibleName = in.drawerOpen ? tr("Close drawer") : tr("Open drawer");
    const auto& state = in.state;
    // A calorie target of zero or less counts as no target, so the header falls back to showing
    // what was eaten.
    d.hasTargets = state && state->targets && state->targets->kcal && *state->targets->kcal > 0;
    const qint64 eaten = state && state->totals ? state->totals->kcal.value_or(0) : 0;
    const qint64 target = state && state->targets ? state->targets->kcal.value_or(0) : 0;
    qint64 left = 0;
    // A remaining value in the state takes precedence over target minus eaten, so the headline
    // need not equal the difference of the two numbers in the summary. If it cannot be rounded to
    // an integer, left is 0.
    if (state && state->remainingKcal) {
        left = roundedInteger(*state->remainingKcal).value_or(0);
    } else if (__builtin_sub_overflow(target, eaten, &left)) {
        // On overflow the builtin has already stored the wrapped result in left, so it must be
        // replaced.
        left = 0;
    }
    d.kcalLeft = left;
    d.isOver = d.hasTargets && left < 0;
    // The sign is dropped because the caption tells left from over.
    const qint64 headline = !state ? 0 : !d.hasTargets ? eaten : magnitude(left);
    d.headline = locale.toString(headline);
    // Stays unset without targets, and refresh then hides the label.
    if (d.hasTargets)
        d.target = QStringLiteral("/") + locale.toString(target);
    d.caption = (!state || !d.hasTargets) ? tr("kcal")
                : left < 0                ? tr("kcal over")
                                          : tr("kcal left");
    d.headlineColor = d.isOver ? PulseColor::PulseBad : PulseColor::PulseInk;
    d.captionColor = d.isOver ? PulseColor::PulseBad : PulseColor::PulseInkSoft;
    // Needs a loaded state, so the note does not flash up while the day is still loading.
    d.showsNoTargetsNote = state && !d.hasTargets;
    d.showsDetails = state.has_value();

    if (state && d.hasTargets) {
        const auto& totals = state->totals;
        // The projection uses the plan's unverified totals where they exist. Without them it
        // equals the eaten totals, so a bar gets the same number for both.
        const std::optional<DayMacros> projection =
            state->plan && state->plan->unverifiedTotals ? state->plan->unverifiedTotals : totals;
        const auto& targets = state->targets;
        // The order must match nothing but itself: refresh hands these to the three prebuilt bars
        // by index. An empty list, as without targets, hides the bars.
        d.bars = {
            {QStringLiteral("PROTEIN"), gramsOf(totals, &DayMacros::proteinG),
             gramsOf(projection, &DayMacros::proteinG), gramsOf(targets, &DayMacros::proteinG),
             PulseColor::PulseBlue},
            {QStringLiteral("FAT"), gramsOf(totals, &DayMacros::fatG),
             gramsOf(projection, &DayMacros::fatG), gramsOf(targets, &DayMacros::fatG),
             PulseColor::PulseFat},
            {QStringLiteral("CARBS"), gramsOf(totals, &DayMacros::carbsG),
             gramsOf(projection, &DayMacros::carbsG), gramsOf(targets, &DayMacros::carbsG),
             PulseColor::PulseCarb},
        };
    }

    // The weight counts for the viewed day when its time starts with the day key.
    std::optional<double> weight;
    if (state && state->latestWeight && state->latestWeight->loggedAt.startsWith(in.currentDate))
        weight = state->latestWeight->weightKg;
    if (weight) {
        // asprintf does not follow the locale, so the decimal separator is a point everywhere:
        // 72.46 gives 72.5 kg. The calorie numbers do use the locale.
        d.weightText = QString::asprintf("%.1f kg", *weight);
        d.weightColor = PulseColor::PulseInkSoft;
        d.weightAccessibleName = tr("Weight %1 kilograms").arg(QString::asprintf("%.1f", *weight));
    } else {
        d.weightText = tr("log weight");
        d.weightColor = PulseColor::PulseInkMute;
        d.weightAccessibleName = tr("Log weight");
    }
    QStringList types;
    if (state && state->training)
        for (const auto& entry : *state->training)
            types << entry.type;
    // A missing training list and an empty one look the same here, and both offer to log. Types
    // run and swim show as "run swim", while the accessible name separates them with a comma.
    if (!types.isEmpty()) {
        d.trainingText = types.join(u' ');
        d.trainingColor = PulseColor::PulseInkSoft;
        d.trainingAccessibleName = tr("Training %1").arg(types.join(QStringLiteral(", ")));
    } else {
        d.trainingText = tr("log training");
        d.trainingColor = PulseColor::PulseInkMute;
        d.trainingAccessibleName = tr("Log training");
    }

    if (!state) {
        d.summaryLabel = tr("Loading today's totals.");
    } else if (!d.hasTargets) {
        d.summaryLabel = tr("%1 kcal eaten. No targets yet.").arg(locale.toString(eaten));
    } else {
        // The three numbers go into a single arg call, which fills the places in one pass. With
        // left at exactly 0 the text says 0 kcal left, in agreement with the caption.
        d.summaryLabel =
            (left < 0 ? tr("%1 kcal over. %2 of %3 eaten.") : tr("%1 kcal left. %2 of %3 eaten."))
                .arg(locale.toString(magnitude(left)), locale.toString(eaten),
                     locale.toString(target));
    }
    return d;
}

ChatHeader::ChatHeader(std::unique_ptr<ChatHeaderModel> model,
                       std::unique_ptr<DayTypeChipModel> chips, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    // Both models are required: they are used at once below, and the asserts are gone in a build
    // without them.
    Q_ASSERT(m_model);
    Q_ASSERT(chips);
    m_chips = new DayTypeChipRow(std::move(chips), this);
    m_chips->setDate(m_model->currentDate()); // the chip follows the viewed day
    // The chip row must exist by now, as build puts it into the layout; refresh in turn needs the
    // widgets that build makes.
    build();
    connect(m_model.get(), &ChatHeaderModel::currentDateChanged, this, [this] {
        m_chips->setDate(m_model->currentDate());
        refresh();
    });
    connect(m_model.get(), &ChatHeaderModel::drawerOpenChanged, this, &ChatHeader::refresh);
    connect(m_model.get(), &ChatHeaderModel::stateChanged, this, &ChatHeader::refresh);
    // Colours are set on the widgets as values, so a scheme change has to run refresh to replace
    // them.
    Appearance::current().followColorScheme(this, [this] { refresh(); });
    refresh();
}

// Destroying the owned model needs its complete type, which this file includes.
ChatHeader::~ChatHeader() = default;

// The header's widgets, once: the top row (drawer, title, calories), the note
// without targets, and under a rule the macro bars and the log row.
void ChatHeader::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* content = new QWidget(this);
    layout->addWidget(content);
    // As wide as its chip, so that the ring the keyboard shows fits it.
    layout->addWidget(m_chips, 0, Qt::AlignLeft);
    auto* bottomRule = new QWidget(this);
    bottomRule->setObjectName(QStringLiteral("bottomRule"));
    bottomRule->setFixedHeight(1);
    bottomRule->setAutoFillBackground(true);
    layout->addWidget(bottomRule);
    // Rules collected here get their colour in refresh, which repeats on a scheme change.
    m_rules << bottomRule;

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget(content);
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(12, 8, 12, 8);
    topColumn->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    m_drawer = new DrawerButton(top);
    // The button only asks the model; its new accessible name arrives through drawerOpenChanged
    // and refresh.
    connect(m_drawer, &QAbstractButton::clicked, this, [this] { m_model->toggleDrawer(); });
    row->addWidget(m_drawer);
    m_title = new PulseLabel(QString(), top);
    QFont titleFont = PulseFont::makeSystemVariant(9, QFont::Bold, PulseFont::Variant::monospaced);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    m_title->setFont(titleFont);
    m_title->setColor(PulseColor::PulseInkMute);
    m_title->setContentsMargins(8, 0, 0, 0);
    row->addWidget(m_title);
    row->addStretch();
    // The calories and the macro bars below are separate buttons that request the same targets
    // sheet.
    auto* kcal =
        new FaceButton([this] { emit sheetRequested(DayScreenHost::Sheet::targets); }, top);
    m_calories = kcal;
    auto* kcalColumn = new QVBoxLayout(kcal);
    kcalColumn->setContentsMargins(0, 0, 0, 0);
    kcalColumn->setSpacing(0);
    auto* first = new QHBoxLayout;
    first->setSpacing(3);
    first->addStretch();
    m_headline = kcal->part(new PulseLabel(QString(), kcal));
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setFont(PulseFont::digitsHeavy30());
    // The headline and the target differ in font size, so they are aligned on the baseline rather
    // than by their boxes.
    first->addWidget(m_headline, 0, Qt::AlignBaseline);
    m_target = kcal->part(new PulseLabel(QString(), kcal));
    m_target->setFont(PulseFont::monoMedium13());
    m_target->setColor(PulseColor::PulseInkMute);
    first->addWidget(m_target, 0, Qt::AlignBaseline);
    kcalColumn->addLayout(first);
    m_caption = kcal->part(new PulseLabel(QString(), kcal));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(PulseFont::monoBold12());
    m_caption->setAlignment(Qt::AlignRight);
    kcalColumn->addWidget(m_caption);
    kcal->setAccessibleDescription(tr("Opens target editing."));
    kcal->setObjectName(QStringLiteral("calories"));
    row->addWidget(kcal);
    topColumn->addLayout(row);
    m_noTargetsNote = new PulseLabel(tr("No targets yet. Ask in chat to set them."), top);
    m_noTargetsNote->setFont(
        PulseFont::makeSystemVariant(10, QFont::Bold, PulseFont::Variant::monospaced));
    m_noTargetsNote->setColor(PulseColor::PulseInkMute);
    m_noTargetsNote->setContentsMargins(0, 2, 0, 0);
    topColumn->addWidget(m_noTargetsNote);
    column->addWidget(top);

    auto* line = new PulseLabel(QString(), content);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    column->addWidget(line);
    m_rules << line;
    // This rule is kept twice: in m_rules for its colour, and here because it is hidden together
    // with the details. The bottom rule stays on show.
    m_detailsRule = line;

    m_details = new QWidget(content);
    auto* detailColumn = new QVBoxLayout(m_details);
    detailColumn->setContentsMargins(12, 12, 12, 8);
    detailColumn->setSpacing(4);
    auto* macros =
        new FaceButton([this] { emit sheetRequested(DayScreenHost::Sheet::targets); }, m_details);
    m_macroBars = macros;
    macros->setObjectName(QStringLiteral("macroBars"));
    macros->setAccessibleDescription(tr("Opens target editing."));
    auto* bars = new QHBoxLayout(macros);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(12);
    // The bars start empty and keep their places; refresh fills them in the order protein, fat,
    // carbs that derive gives.
    for (int i = 0; i < 3; ++i) {
        auto* bar = macros->part(new MacroLeftBar({}, macros));
        bars->addWidget(bar);
        m_bars << bar;
    }
    detailColumn->addWidget(macros);
    auto* logs = new QHBoxLayout;
    // The -4 cancels the 4 points of padding inside the weight label, so its text lines up with
    // the bars above at the 12-point margin while the tap area reaches further left.
    logs->setContentsMargins(-4, 0, 0, 0);
    logs->setSpacing(4);
    const QFont small =
        PulseFont::makeSystemVariant(10, QFont::Bold, PulseFont::Variant::monospaced);
    // Builds one log button and hands its inner label back through the reference, since refresh
    // sets text and colour on the label but the accessible name on the button.
    auto logButton = [this, small](DayScreenHost::Sheet sheet, const QString& name,
                                   const QString& description, PulseLabel*& label) {
        auto* button = new LabelButton([this, sheet] { emit sheetRequested(sheet); }, m_details);
        button->setObjectName(name);
        label = button->label();
        label->setFont(small);
        // The label fills the button without margins, so its minimum height also gives the button
        // a 44-point tap height.
        label->setMinimumHeight(44);
        label->setContentsMargins(4, 0, 4, 0);
        button->setAccessibleDescription(description);
        return button;
    };
    m_weight = logButton(DayScreenHost::Sheet::weight, QStringLiteral("weight"),
                         tr("Opens weight logging."), m_weightLabel);
    logs->addWidget(m_weight);
    auto* dot = new PulseLabel(QStringLiteral("\u00B7"), m_details);
    dot->setFont(small);
    dot->setColor(PulseColor::PulseInkMute);
    logs->addWidget(dot);
    m_training = logButton(DayScreenHost::Sheet::training, QStringLiteral("training"),
                           tr("Opens training logging."), m_trainingLabel);
    logs->addWidget(m_training);
    logs->addStretch();
    detailColumn->addLayout(logs);
    column->addWidget(m_details);
}

// Derived from the model on each change, as the header keeps no state; the
// widgets built once take the new texts, colours and visibility.
void ChatHeader::refresh() {
    // The current time is taken from the chip row's model, so the title and the chips go by the
    // same clock.
    m_display = derive(
        {m_model->state(), m_model->currentDate(), m_model->drawerOpen(), m_chips->model().now()});
    const Display& d = m_display;
    for (QWidget* rule : std::as_const(m_rules)) {
        QPalette colours = rule->palette();
        // The rules fill their own background, which is drawn with the Window role, so that is the
        // role to recolour.
        colours.setColor(QPalette::Window, PulsePalette::color(PulseColor::PulseLine));
        rule->setPalette(colours);
    }
    m_drawer->setAccessibleName(d.drawerAccessibleName);
    // The symbol's colour is looked up while painting, so a repaint is enough to pick up a new
    // scheme.
    m_drawer->update();
    m_title->setText(d.title);
    m_headline->setText(d.headline);
    m_headline->setColor(d.headlineColor);
    m_target->setText(d.target.value_or(QString()));
    m_target->setVisible(d.target.has_value());
    m_caption->setText(d.caption);
    m_caption->setColor(d.captionColor);
    // The number, target and caption are separate labels, so the button carries the whole sentence
    // for screen readers.
    m_calories->setAccessibleName(d.summaryLabel);
    m_noTargetsNote->setVisible(d.showsNoTargetsNote);
    m_detailsRule->setVisible(d.showsDetails);
    m_details->setVisible(d.showsDetails);
    // Without targets only the bars go; the weight and training buttons in the same container
    // remain usable.
    m_macroBars->setVisible(!d.bars.isEmpty());
    QStringList names;
    // Bounded by both lists, so a mismatch in length cannot read past either one.
    for (int i = 0; i < d.bars.size() && i < m_bars.size(); ++i) {
        m_bars[i]->setFields(d.bars[i]);
        // Read after setFields, so the name reflects the values just set.
        names << m_bars[i]->accessibleName();
    }
    // The button reads as the bars it shows.
    m_macroBars->setAccessibleName(names.join(QStringLiteral(", ")));
    m_weightLabel->setText(d.weightText);
    m_weightLabel->setColor(d.weightColor);
    m_weight->setAccessibleName(d.weightAccessibleName);
    m_trainingLabel->setText(d.trainingText);
    m_trainingLabel->setColor(d.trainingColor);
    m_training->setAccessibleName(d.trainingAccessibleName);
}

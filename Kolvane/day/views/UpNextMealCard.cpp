/*
 * Builds a meal's card around a UpNextMealCardModel and mirrors the model's state in it. The
 * constructor lays out the parts the model asks for, then registers apply() as the change callback
 * and runs it once. From there taps go to the model, and a change it reports comes back through
 * apply(), which refreshes grams, busy states, the error text and the deviation sheet. Parts
 * chosen in the constructor, such as the rows and the main button, are not added or removed later.
 * Dragging bypasses the model: a row hands its entry id to the drop target.
 */
#include "day/views/UpNextMealCard.h"

#include "day/SlotCardChrome.h"
#include "day/views/DayPainting.h"
#include "day/views/EntryQuantityCell.h"
#include "day/views/SlotRowButtonStyle.h"
#include "day/views/SlotSkipButton.h"
#include "day/views/UpNextCardStyle.h"
#include "day/views/UpNextEyebrow.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/MacroPills.h"
#include "ui/MealTotalsSplit.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QFont gramsFont() {
    return PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospaced);
}

// The blue pill of the card's main actions: white heavy text, or a white
// spinner while its request runs.
class PrimaryPill : public QAbstractButton {
public:
    PrimaryPill(const QString& text, int height, const QFont& font, QWidget* parent)
        : QAbstractButton(parent)
        , m_height(height)
        , m_font(font) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_spinner = new ActivitySpinner(ThemedColor::white(), 0.9, this);
        m_spinner->hide();
    }
    // Shows or ends the spinner. The accessible description is overwritten both ways, so a pill
    // with a description of its own would lose it here; "Log meal" has one and is never given a
    // busy state by apply(). Enabling and disabling is left to the caller.
    void setBusy(bool busy) {
        m_busy = busy;
        m_spinner->setVisible(busy);
        setAccessibleDescription(busy ? UpNextMealCard::tr("Saving") : QString());
        update();
    }
    QSize sizeHint() const override { return {200, m_height}; }
    QSize minimumSizeHint() const override { return {0, m_height}; }

protected:
    // Keeps the spinner centred. It can share the middle with the text because paintEvent leaves
    // the text out while busy.
    void resizeEvent(QResizeEvent*) override {
        const QSize s = m_spinner->sizeHint();
        m_spinner->move((width() - s.width()) / 2, (height() - s.height()) / 2);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // apply() disables a pill while its request runs, so the busy flag is tested as well: a
        // busy pill keeps its full blue behind the white spinner, and just a disabled idle one
        // fades to 0.6.
        DayPainting::card(painter, QRectF(rect()), 14,
                          ThemedColor(PulseColor::PulseBlue, isEnabled() || m_busy ? 1.0 : 0.6),
                          ThemedColor::clear());
        if (m_busy)
            return;
        painter.setFont(m_font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int m_height;
    QFont m_font;
    bool m_busy = false;
    ActivitySpinner* m_spinner;
};

// A plain text button of the card, optionally outlined, with an optional
// leading symbol and a spinner in front of the text while busy.
class TextAction : public QAbstractButton {
public:
    TextAction(const QString& text, int height, const QFont& font, ThemedColor color,
               QWidget* parent, bool outlined = false, QString symbol = {})
        : QAbstractButton(parent)
        , m_height(height)
        , m_font(font)
        , m_color(color)
        , m_outlined(outlined)
        , m_symbol(std::move(symbol)) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_spinner = new ActivitySpinner(color, 0.7, this);
        m_spinner->hide();
    }
    // Switches between symbol and spinner in front of the text. That changes the lead width
    // without changing the widget's size, so no resize event would come; the handler is called
    // directly to place the spinner. It ignores its argument, which makes the null pointer fine.
    void setBusy(bool busy) {
        m_busy = busy;
        m_spinner->setVisible(busy);
        resizeEvent(nullptr);
        update();
    }
    QSize sizeHint() const override { return {200, m_height}; }
    QSize minimumSizeHint() const override { return {0, m_height}; }

protected:
    // Width reserved in front of the text: the spinner while busy, else 16 px for a symbol, else
    // nothing. The spinner takes the symbol's place, so the two never show together.
    qreal leadWidth() const {
        if (m_busy)
            return m_spinner->sizeHint().width();
        return m_symbol.isEmpty() ? 0 : 16;
    }
    // Centres lead, gap and text as one block and returns where the text starts. With a width of
    // 200, a text of 60 and a symbol, the block is 16 + 8 + 60 = 84 wide, starts at 58 and puts
    // the text at 82.
    qreal textLeft() const {
        const qreal textWidth = QFontMetricsF(m_font).horizontalAdvance(text());
        const qreal lead = leadWidth();
        const qreal gap = lead > 0 ? 8 : 0;
        return (width() - textWidth - lead - gap) / 2 + lead + gap;
    }
    void resizeEvent(QResizeEvent*) override {
        const QSize s = m_spinner->sizeHint();
        // Steps back over the 8 px gap and the spinner's own width, which lands on the block's
        // left edge while busy.
        m_spinner->move(qRound(textLeft() - 8 - s.width()), (height() - s.height()) / 2);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_outlined)
            DayPainting::card(painter, QRectF(rect()), 14, ThemedColor::clear(),
                              m_color.opacity(0.4));
        const QColor color = m_color.opacity(isEnabled() ? 1.0 : 0.5).resolve();
        const qreal left = textLeft();
        // paintSymbol gets a centre point here: 8 px back over the gap and 8 more to the middle of
        // the 16 px lead. For a text starting at 82 that is 66.
        if (!m_busy && !m_symbol.isEmpty())
            TemplateImage::paintSymbol(painter, m_symbol, QPointF(left - 8 - 8, height() / 2.0), 14,
                                       color);
        painter.setFont(m_font);
        painter.setPen(color);
        painter.drawText(QRectF(left, 0, width() - left, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    int m_height;
    QFont m_font;
    ThemedColor m_color;
    bool m_outlined;
    QString m_symbol;
    bool m_busy = false;
    ActivitySpinner* m_spinner;
};

// One planned food: grams, name and macros; a tap opens the amount editor,
// a drag carries the entry id to another meal of the queue.
class MealEntryRow : public QAbstractButton {
public:
    MealEntryRow(const DayPlanEntry& entry, QWidget* parent)
        : QAbstractButton(parent)
        , m_entry(entry) {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // A button gives its children the button text colour; these labels
        // keep their own.
        setBackgroundRole(QPalette::Window);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_quantity = new EntryQuantityCell(
            {entry.amountG, std::nullopt, entry.verified, gramsFont(), 38}, this);
        // Presses pass through the quantity, name and pills to the row, so that a click or a drag
        // can start anywhere on it.
        m_quantity->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_quantity);
        // Three shades: quiet ink while the entry has no amount, full ink for a verified entry
        // with an amount, soft ink for an unverified one.
        const ThemedColor nameColor = !entry.amountG   ? PulseColor::PulseInkQuiet
                                      : entry.verified ? PulseColor::PulseInk
                                                       : PulseColor::PulseInkSoft;
        m_name = PulseLabel::label(entry.food.name, PulseFont::regular17(), nameColor, this);
        m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The name's own width is ignored in the layout, so a long food name cannot widen the
        // card. It takes the space that is left, at least 40 px, and resizeEvent shortens the text
        // to fit.
        m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_name->setMinimumWidth(40);
        row->addWidget(m_name, 1);
        m_pills = new MacroPills({}, this);
        m_pills->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_pills);
        // Decided once from the entry given to the constructor. The row's copy of the entry does
        // not change, so pills that start faded stay faded for the life of the row.
        if (!entry.amountG) {
            // The figures of a proposal are not saved yet.
            auto* effect = new QGraphicsOpacityEffect(m_pills);
            effect->setOpacity(0.6);
            m_pills->setGraphicsEffect(effect);
        }
        setAccessibleName(UpNextMealCardModel::entryAccessibleLabel(entry));
        setAccessibleDescription(
            UpNextMealCard::tr("Opens the amount editor. Drag to another meal to move it."));
    }

    // Refreshes the figures for the grams to show. A saved amount wins over a proposal: an entry
    // with 150 g saved ignores a proposal of 200, and an entry without an amount passes the 200 on
    // to the quantity cell. The macros follow the grams argument, whichever of the two it came
    // from.
    void setGrams(double grams, std::optional<qint64> proposal) {
        m_quantity->setFields({m_entry.amountG, m_entry.amountG ? std::nullopt : proposal,
                               m_entry.verified, gramsFont(), 38});
        const auto macros = UpNextMealCardModel::rowMacros(m_entry, grams);
        // The totals are 64-bit and the pills take int, so values are limited to the int range
        // before the cast instead of wrapping.
        const auto clamp = [](qint64 v) {
            return static_cast<int>(std::clamp<qint64>(v, INT_MIN, INT_MAX));
        };
        m_pills->setFields(
            {clamp(macros.p), clamp(macros.f), clamp(macros.c), clamp(macros.kcal), true});
        // With no grams there is nothing to compute from, so the pills are hidden rather than
        // shown as zeros.
        m_pills->setVisible(grams > 0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        // Shortened from the entry's full name and not from the label's current text; otherwise a
        // row that grew wider again would keep the ellipsis.
        m_name->setText(QFontMetricsF(m_name->font())
                            .elidedText(m_entry.food.name, Qt::ElideRight, m_name->width()));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        SlotRowButtonStyle::paintBackground(painter, *this);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Remembered as the origin that mouseMoveEvent measures the drag distance from.
        m_pressAt = event->position().toPoint();
        QAbstractButton::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Starts a drag once the pointer has moved far enough with the left button down. The
        // distance is the sum of both axes: from (10, 10) to (16, 15) it is 6 + 5 = 11, which
        // passes a start distance of 10. Shorter moves stay with the button and can still end in a
        // click.
        if ((event->buttons() & Qt::LeftButton) &&
            (event->position().toPoint() - m_pressAt).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Releases the button's pressed look and state first, so that the end of the drag does
            // not count as a click and open the amount editor.
            setDown(false);
            auto* drag = new QDrag(this);
            auto* data = new QMimeData;
            // The payload is the entry id alone, as UTF-8 under the card's own type; a drop target
            // has to read the same type and encoding. The drag object takes ownership of the data.
            data->setData(QString::fromLatin1(UpNextMealCard::entryMimeType), m_entry.id.toUtf8());
            drag->setMimeData(data);
            drag->setPixmap(preview());
            // Runs until the drop or the cancel. The result is not used: the row itself moves
            // nothing.
            drag->exec(Qt::MoveAction);
            return;
        }
        QAbstractButton::mouseMoveEvent(event);
    }

private:
    // The food's name on a small sheet-coloured card.
    QPixmap preview() const {
        const QFont font = PulseFont::regular14();
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(m_entry.food.name) + 24, metrics.height() + 16);
        // The pixmap is allocated in device pixels but painted in logical ones. A card of 124 by
        // 33 at a ratio of 2 needs 248 by 66 pixels; setting the ratio before the painter opens
        // lets the drawing below keep using the logical size.
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap((size * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        DayPainting::card(painter, QRectF(QPointF(), size), 8, PulseColor::PulseSheet,
                          ThemedColor::clear());
        painter.setFont(font);
        painter.setPen(ThemedColor(PulseColor::PulseInk).resolve());
        painter.drawText(QRectF(QPointF(), size), Qt::AlignCenter, m_entry.food.name);
        return pixmap;
    }

    DayPlanEntry m_entry;
    EntryQuantityCell* m_quantity;
    PulseLabel* m_name;
    MacroPills* m_pills;
    QPoint m_pressAt;
};

// Until the meal editor lands: the two choices that hand over to the chat,
// shown as a sheet of the card's window.
QDialog* standInDeviation(const QString& slotName, UpNextMealCard* card) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("MealDeviationChoices"));
    content->setWindowTitle(slotName);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(
        PulseLabel::label(slotName, PulseFont::bold22(), PulseColor::PulseInk, content));
    const auto choice = [&](const QString& text,
                            void (UpNextMealCardModel::*action)(const QString&)) {
        auto* button =
            new TextAction(text, 46, PulseFont::heavy15(), PulseColor::PulseInk, content, true);
        // The card is the connection's context, so the call ends with the card. Card, method and
        // name are captured by value, because the click comes long after this function has
        // returned.
        QObject::connect(button, &QAbstractButton::clicked, card,
                         [card, action, slotName] { (card->model().*action)(slotName); });
        layout->addWidget(button);
    };
    choice(UpNextMealCard::tr("Add something to this meal"),
           &UpNextMealCardModel::deviationAddSomething);
    choice(UpNextMealCard::tr("Ate something else instead"),
           &UpNextMealCardModel::deviationAteSomethingElse);
    layout->addStretch(1);
    return SheetOverlay::present(content, card, QStringLiteral("MealDeviationSheet"),
                                 QSize(380, 240));
}

} // namespace

// Only openDeviation is moved out of hosts and kept, since it is needed each time the sheet opens.
// The other two hosts are called at most once, below.
UpNextMealCard::UpNextMealCard(std::unique_ptr<UpNextMealCardModel> cardModel,
                               std::unique_ptr<SlotSkipButtonModel> skip, Hosts hosts,
                               QWidget* parent)
    : QWidget(parent)
    , m_openDeviation(std::move(hosts.openDeviation))
    , m_model(std::move(cardModel)) {
    setObjectName(QStringLiteral("UpNextMealCard"));
    const UpNextMealCardModel& model = *m_model;
    const auto& in = model.inputs();
    setAccessibleName(tr("Up next: %1").arg(in.slot.name));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new UpNextCardStyle(SlotAccent::blue, this);
    outer->addWidget(frame);
    QVBoxLayout* content = frame->content();

    auto* eyebrow =
        new UpNextEyebrow({DaySlotType::meal, in.slot.usualTime, SlotAccent::blue}, frame);
    // Only as wide as its words: the tip rings the eyebrow, not the card's width.
    content->addWidget(eyebrow, 0, Qt::AlignLeft);
    // The eyebrow is where an active tip points.
    if (hosts.coachMarks)
        hosts.coachMarks(eyebrow);

    if (in.entries.isEmpty()) {
        content->addWidget(PulseLabel::label(tr("Nothing planned for this meal."),
                                             PulseFont::regular14(), PulseColor::PulseInkMute,
                                             frame));
    } else {
        auto* block = new QWidget(frame);
        auto* list = new QVBoxLayout(block);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        // One row per entry, in the order of the inputs. apply() pairs m_rows with the entries by
        // index, so both lists must keep the same length and order for as long as the card lives.
        for (const DayPlanEntry& entry : in.entries) {
            auto* row = new MealEntryRow(entry, block);
            // The entry is captured by copy; the loop reference would not be a sound thing to hold
            // on to until a tap.
            connect(row, &QAbstractButton::clicked, this,
                    [this, entry] { m_model->tapEntry(entry); });
            list->addWidget(row);
            m_rows.append(row);
        }
        auto* line = new QWidget(block);
        line->setFixedHeight(1);
        // The style sheet holds a fixed colour value, not a themed one, so it has to be written
        // again for a new colour scheme. It is run once here and then handed to followColorScheme.
        const auto restyleLine = [line] {
            line->setStyleSheet(
                QStringLiteral("background: %1;")
                    .arg(PulsePalette::color(PulseColor::PulseLineSoft).name(QColor::HexArgb)));
        };
        restyleLine();
        Appearance::current().followColorScheme(line, restyleLine);
        list->addWidget(line);
        // An empty list gives no figures instead of zeros, so a meal with nothing eaten yet
        // differs from one whose eaten foods add up to 0 kcal.
        const auto figures = [](const QList<DayPlanEntry>& entries) -> std::optional<MacroFigures> {
            if (entries.isEmpty())
                return std::nullopt;
            const auto t = UpNextMealCardModel::macroTotals(entries);
            const auto clamp = [](qint64 v) {
                return static_cast<int>(std::clamp<qint64>(v, INT_MIN, INT_MAX));
            };
            return MacroFigures{clamp(t.p), clamp(t.f), clamp(t.c), clamp(t.kcal)};
        };
        list->addSpacing(4);
        // Summed here from the entries alone; apply() does not touch the totals, so proposed grams
        // show in the rows only.
        m_totals = new MealTotalsSplit(
            {figures(model.eatenEntries()), figures(model.plannedEntries())}, block);
        list->addWidget(m_totals);
        content->addWidget(block);
    }

    // Offered for an empty meal too, since it stands outside the branch on the entries.
    if (hosts.addFoodRow) {
        content->addWidget(hosts.addFoodRow(in.date, model.mealTypeKey(), in.onFoodAdded, frame));
    }

    // Portions of the foods that have no amount yet.
    if (model.showsPortionSection()) {
        m_portions = new QWidget(frame);
        auto* portions = new QVBoxLayout(m_portions);
        portions->setContentsMargins(0, 4, 0, 0);
        portions->setSpacing(8);
        m_size = new TextAction(
            tr("Tell me how much to eat"), 44, PulseFont::makeSystem(14, PulseFont::semibold),
            PulseColor::PulseBlue, m_portions, true, QStringLiteral("sparkles"));
        m_size->setAccessibleDescription(
            tr("Calculates portions for the foods that have no amount yet."));
        connect(m_size, &QAbstractButton::clicked, this, [this] { m_model->proposePortions(); });
        portions->addWidget(m_size);
        m_proposalBox = new QWidget(m_portions);
        auto* proposal = new QVBoxLayout(m_proposalBox);
        proposal->setContentsMargins(0, 0, 0, 0);
        proposal->setSpacing(8);
        m_useAmounts =
            new PrimaryPill(tr("Use these amounts"), 48, PulseFont::heavy15(), m_proposalBox);
        connect(m_useAmounts, &QAbstractButton::clicked, this,
                [this] { m_model->applyProposedAmounts(); });
        proposal->addWidget(m_useAmounts);
        m_recalculate = new TextAction(tr("Recalculate"), 32, PulseFont::regular14(),
                                       PulseColor::PulseInkSoft, m_proposalBox);
        m_recalculate->setAccessibleDescription(tr("Recalculates the suggested amounts."));
        // The same request as the first button, made while proposals are already on show.
        connect(m_recalculate, &QAbstractButton::clicked, this,
                [this] { m_model->proposePortions(); });
        proposal->addWidget(m_recalculate);
        portions->addWidget(m_proposalBox);
        content->addWidget(m_portions);
    }

    // At most one main button is created, and both kinds are PrimaryPill, which the cast in
    // apply() relies on.
    switch (model.primaryAction()) {
    case UpNextMealCardModel::PrimaryAction::logMeal:
        m_primary = new PrimaryPill(tr("Log meal"), 52, PulseFont::heavy17(), frame);
        m_primary->setAccessibleDescription(tr("Opens logging for this meal."));
        connect(m_primary, &QAbstractButton::clicked, this, [this] { m_model->logMeal(); });
        break;
    case UpNextMealCardModel::PrimaryAction::iAteThis:
        m_primary = new PrimaryPill(tr("I ate this"), 52, PulseFont::heavy17(), frame);
        connect(m_primary, &QAbstractButton::clicked, this, [this] { m_model->markEaten(); });
        break;
    case UpNextMealCardModel::PrimaryAction::none:
        break;
    }
    if (m_primary) {
        content->addSpacing(4);
        content->addWidget(m_primary);
    }

    // An empty meal has nothing that could have changed, so m_changed is not created for it.
    if (!in.entries.isEmpty()) {
        m_changed = new TextAction(tr("Something changed"), 40, PulseFont::regular14(),
                                   PulseColor::PulseInkSoft, frame);
        m_changed->setAccessibleDescription(
            tr("Opens the whole meal editor to adjust, add, or skip foods."));
        connect(m_changed, &QAbstractButton::clicked, this, [this] { m_model->openDeviation(); });
        content->addWidget(m_changed);
    }

    // Always created, even with no error to show; apply() sets its text and visibility without a
    // null check.
    m_message = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad, frame, true);
    m_message->setObjectName(QStringLiteral("UpNextMealCardMessage"));
    content->addWidget(m_message);

    if (model.showsSkip() && skip) {
        m_skip = new SlotSkipButton(std::move(skip), frame);
        content->addWidget(m_skip);
    }

    // Registered last, because apply() reaches into widgets built above. The direct call then
    // fills in what the constructor left open: the grams of the rows, the choice between the
    // portion buttons, and the hidden message.
    m_model->setOnChange([this] { apply(); });
    apply();
}

// An open sheet goes down with the card. It is disconnected first, so that a finished() signal
// during the deletion cannot call into a card that is being destroyed.
UpNextMealCard::~UpNextMealCard() {
    if (m_deviation) {
        m_deviation->disconnect(this);
        delete m_deviation.data();
    }
}

// Brings the widgets in line with the model. It reads everything afresh and keeps no record of
// what changed, so running it twice in a row does no harm.
void UpNextMealCard::apply() {
    const UpNextMealCardModel& model = *m_model;
    const auto proposals = model.proposedGrams();
    for (int i = 0; i < m_rows.size(); ++i) {
        const DayPlanEntry& entry = model.inputs().entries.at(i);
        const auto it = proposals.constFind(entry.id);
        static_cast<MealEntryRow*>(m_rows[i])->setGrams(
            model.rowGrams(entry),
            it == proposals.constEnd() ? std::nullopt : std::optional<qint64>(*it));
    }
    // With no proposals the request button shows, disabled and spinning during a calculation. With
    // proposals the box replaces it: saving spins "Use these amounts", recalculating spins
    // "Recalculate", and either one disables both buttons, so the two requests cannot be started
    // over each other from here.
    if (m_portions) {
        const bool pending = !model.pendingProposals().isEmpty();
        m_size->setVisible(!pending);
        m_size->setEnabled(!model.optimizing());
        static_cast<TextAction*>(m_size)->setBusy(model.optimizing());
        m_proposalBox->setVisible(pending);
        m_useAmounts->setEnabled(!model.confirming() && !model.optimizing());
        static_cast<PrimaryPill*>(m_useAmounts)->setBusy(model.confirming());
        m_recalculate->setEnabled(!model.optimizing() && !model.confirming());
        static_cast<TextAction*>(m_recalculate)->setBusy(model.optimizing());
    }
    if (m_primary && model.primaryAction() == UpNextMealCardModel::PrimaryAction::iAteThis) {
        m_primary->setEnabled(!model.inFlight());
        static_cast<PrimaryPill*>(m_primary)->setBusy(model.inFlight());
    }
    m_message->setVisible(model.errorText().has_value());
    m_message->setText(model.errorText().value_or(QString()));
    // Compares what the model wants with what is on screen: a wanted sheet that is missing is
    // opened, an unwanted one is closed, and if both agree nothing happens. Repeated changes
    // therefore do not stack sheets.
    if (model.showDeviation() && !m_deviation)
        presentDeviation();
    else if (!model.showDeviation() && m_deviation) {
        // The member is cleared and the signals are cut before done(), which emits finished().
        // Otherwise the model would be told of a close that it asked for itself, and a nested
        // apply() could find the old sheet still in place.
        QPointer<QDialog> sheet = m_deviation;
        m_deviation = nullptr;
        sheet->disconnect(this);
        // The card takes its sheet down, whatever the sheet is doing.
        sheet->done(QDialog::Rejected);
    }
}

// Opens the sheet through the host's opener, or the two-button one without it, and ties its
// outcome to the model. The request copies slot, entries and date from the inputs.
void UpNextMealCard::presentDeviation() {
    DeviationRequest request;
    request.slot = m_model->inputs().slot;
    request.entries = m_model->inputs().entries;
    request.date = m_model->inputs().date;
    // Presented from the card, so that it shows among the window's sheets.
    QDialog* sheet = nullptr;
    if (m_openDeviation) {
        const MealDeviationSheet::Shown shown = m_openDeviation(request, this);
        sheet = shown.panel;
        // The opener returns two things: the dialog, whose closing is followed below, and the
        // sheet that reports the user's choice. The sheet may be absent, and then only the closing
        // is followed.
        if (shown.sheet) {
            connect(shown.sheet, &MealDeviationSheet::saved, this,
                    [this] { m_model->deviationSaved(); });
            connect(shown.sheet, &MealDeviationSheet::addSomethingRequested, this,
                    [this](const QString& word) { m_model->deviationAddSomething(word); });
            connect(shown.sheet, &MealDeviationSheet::ateSomethingElseRequested, this,
                    [this](const QString& word) { m_model->deviationAteSomethingElse(word); });
        }
    } else {
        sheet = standInDeviation(request.slot.name, this);
    }
    // Without a dialog no finished() will ever arrive, so the model is told right away that the
    // sheet is closed.
    if (!sheet) {
        m_model->deviationClosed();
        return;
    }
    // The dialog deletes itself once closed, whether by the user or through done() in apply().
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { m_model->deviationClosed(); });
    m_deviation = sheet;
}

/*
 * Builds the sheet for correcting a planned meal: a row per entry with amount buttons, the option
 * rows, the total, an error line and the save bar. Clicks go to the MealDeviationModel, whose
 * changed() signal makes refresh() rewrite the widgets from the model's state. What the model
 * reports through its callbacks leaves the sheet as signals or closes it. The constructor and
 * refresh() are tied together by object names such as "kcal" and "minus", by which refresh() finds
 * the parts of a row again.
 */
#include "day/views/MealDeviationSheet.h"

#include "day/views/BlankDayChecklistCard.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/BusyDismissGuard.h"
#include "ui/ButtonSpinner.h"
#include "ui/CloseCircleButton.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A round symbol button without pressed styling.
class RoundButton : public QAbstractButton {
public:
    RoundButton(QString glyph, int diameter, bool filled, QWidget* parent)
        : QAbstractButton(parent)
        , m_glyph(std::move(glyph))
        , m_filled(filled) {
        setFixedSize(diameter, diameter);
        setCursor(Qt::PointingHandCursor);
    }
    // The glyph is not the button's text property, so a change has to ask for the repaint itself.
    void setGlyph(const QString& glyph) {
        m_glyph = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
            painter.drawEllipse(QRectF(rect()));
        }
        // The filled flag also picks the glyph's look: size 15 in full ink on the disc, size 13
        // and muted without one.
        QFont font = PulseFont::makeSystem(m_filled ? 15 : 13, QFont::Bold);
        painter.setFont(font);
        painter.setPen(
            PulsePalette::color(m_filled ? PulseColor::PulseInk : PulseColor::PulseInkMute));
        painter.drawText(rect(), Qt::AlignCenter, m_glyph);
    }

private:
    QString m_glyph;
    bool m_filled;
};

// An option row: a symbol and a title in the row's colour, full width.
class OptionRow : public QAbstractButton {
public:
    OptionRow(const QString& glyph, const QString& title, PulseColor color, QWidget* parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
        , m_color(color) {
        setText(title);
        setAccessibleName(title);
        setMinimumHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {300, 48}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The row paints itself entirely, so the disabled state has to be made visible here.
        painter.setOpacity(isEnabled() ? 1.0 : 0.4);
        painter.setPen(PulsePalette::color(m_color));
        painter.setFont(PulseFont::makeSystem(18, QFont::Normal));
        // The glyph is centred in a fixed column of 24 px and the title starts at 36, so titles
        // line up whatever the width of their glyphs.
        painter.drawText(QRect(0, 0, 24, height()), Qt::AlignCenter, m_glyph);
        painter.setFont(PulseFont::regular17());
        painter.drawText(QRect(36, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }

private:
    QString m_glyph;
    PulseColor m_color;
};

// The wide blue save bar: "Save <meal>", or a spinner while saving.
class SaveBar : public QAbstractButton {
public:
    explicit SaveBar(QWidget* parent)
        : QAbstractButton(parent) {
        setMinimumHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        ButtonSpinner::attach(this, ThemedColor::white());
    }
    void setBusy(bool busy) {
        m_busy = busy;
        ButtonSpinner::setBusy(static_cast<QWidget*>(this), busy);
        update();
    }
    QSize sizeHint() const override { return {300, 52}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(path, PulsePalette::color(PulseColor::PulseBlue));
        painter.setPen(Qt::white);
        painter.setFont(PulseFont::heavy17());
        // The spinner takes the title's place. The text stays set meanwhile and is drawn again
        // once the bar is no longer busy.
        if (!m_busy)
            painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_busy = false;
};

} // namespace

MealDeviationSheet::Shown MealDeviationSheet::present(QWidget* presenter, Fields fields,
                                                      const MealDeviationModelFactory& makeModel) {
    // Copied first, because the fields are moved into the sheet on the next line.
    const QString title = fields.slot.name;
    // The empty dismiss makes the sheet close the dialog it is about to be placed in.
    auto* sheet = new MealDeviationSheet(std::move(fields), makeModel, {});
    QDialog* dialog = SheetOverlay::present(sheet, presenter, QStringLiteral("MealDeviationDialog"),
                                            QSize(420, 640));
    dialog->setWindowTitle(title);
    return {dialog, sheet};
}

MealDeviationSheet::MealDeviationSheet(Fields fields, const MealDeviationModelFactory& makeModel,
                                       std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("MealDeviationSheet"));
    // Without a presenter's own way out, the sheet closes the sheet it sits
    // in (even while its save winds down: the save ended it).
    if (!dismiss) {
        dismiss = [this] {
            // Looked up when the sheet is dismissed, not when it is built: present() creates the
            // sheet before its dialog exists. Outside a dialog the cast gives null and nothing
            // happens.
            if (auto* sheet = qobject_cast<QDialog*>(SheetOverlay::sheetOf(this)))
                sheet->done(0);
        };
    }
    MealDeviationModel::Inputs inputs;
    inputs.slot = m_fields.slot;
    inputs.entries = m_fields.entries;
    inputs.date = m_fields.date;
    // The model lives as the sheet's child, so its reports never outlive it.
    inputs.onSaved = [this] { emit saved(); };
    inputs.onAddSomething = [this](const QString& name) { emit addSomethingRequested(name); };
    inputs.onAteSomethingElse = [this](const QString& name) {
        emit ateSomethingElseRequested(name);
    };
    // Stays empty unless the card offers skipping. The same flag decides below whether the option
    // row is built, so the two must change together.
    if (m_fields.showsSkipWholeMeal)
        inputs.onSkipWholeMeal = [this] { emit skipWholeMealRequested(); };
    // Copied, not moved, because the close button is connected to the same function further down.
    inputs.dismiss = dismiss;
    // release() gives up the factory's owning pointer, and setParent() on the next line hands the
    // model to the sheet. One without the other would leave the model without an owner or with
    // two.
    m_model = makeModel(std::move(inputs)).release();
    m_model->setParent(this);
    // Escape and a close of its sheet do nothing while it saves.
    new BusyDismissGuard(this, [model = QPointer(m_model)] { return model && model->busy(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(16, 0, 16, 0);
    m_close = new CloseCircleButton({32, false}, this);
    connect(m_close, &CloseCircleButton::clicked, this, dismiss);
    bar->addWidget(m_close);
    bar->addStretch(1);
    auto* title =
        PulseLabel::label(m_fields.slot.name, PulseFont::heavy17(), PulseColor::PulseInk, this);
    bar->addWidget(title);
    bar->addStretch(1);
    // Balances the 32 given to the close button on the left, so the title stays in the middle
    // between the two stretches.
    bar->addSpacing(32);
    outer->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(0);

    // Entry ids need to be unique within the meal. m_rows keeps one row per id, so for a repeated
    // id refresh() would reach the last row alone and leave the earlier one with empty labels.
    for (const DayPlanEntry& entry : m_fields.entries) {
        auto* row = new QWidget(content);
        row->setObjectName(entry.id);
        row->setMinimumHeight(52);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* name =
            PulseLabel::label(entry.food.name, PulseFont::regular17(), PulseColor::PulseInk, row);
        // refresh() looks up this name and those given below, and uses most results without a null
        // check. Renaming a part here means renaming it there as well.
        name->setObjectName(QStringLiteral("name"));
        texts->addWidget(name);
        // Energy and grams start empty; the refresh() at the end of the constructor fills them in.
        auto* kcal =
            PulseLabel::label(QString(), PulseFont::monoBold10(), PulseColor::PulseInkQuiet, row);
        kcal->setObjectName(QStringLiteral("kcal"));
        texts->addWidget(kcal);
        line->addLayout(texts, 1);
        // The handlers capture their own copy of the id, so they do not depend on the loop's
        // reference after the constructor has returned.
        const QString id = entry.id;
        auto* minus = new RoundButton(QStringLiteral("\u2212"), 32, true, row);
        minus->setObjectName(QStringLiteral("minus"));
        minus->setAccessibleName(tr("Decrease amount"));
        connect(minus, &QAbstractButton::clicked, this, [this, id] { m_model->stepDown(id); });
        line->addWidget(minus);
        auto* grams =
            PulseLabel::label(QString(), PulseFont::monoBold12(), PulseColor::PulseInk, row);
        grams->setObjectName(QStringLiteral("grams"));
        grams->setMinimumWidth(48);
        grams->setAlignment(Qt::AlignCenter);
        line->addWidget(grams);
        auto* plus = new RoundButton(QStringLiteral("+"), 32, true, row);
        plus->setObjectName(QStringLiteral("plus"));
        plus->setAccessibleName(tr("Increase amount"));
        connect(plus, &QAbstractButton::clicked, this, [this, id] { m_model->stepUp(id); });
        line->addWidget(plus);
        // The glyph here is just a start value. refresh() switches it between cross and undo arrow
        // and sets the accessible name, which is why none is given here.
        auto* remove = new RoundButton(QStringLiteral("\u2715"), 32, false, row);
        remove->setObjectName(QStringLiteral("remove"));
        connect(remove, &QAbstractButton::clicked, this,
                [this, id] { m_model->toggleRemoved(id); });
        line->addWidget(remove);
        column->addWidget(row);
        column->addWidget(new HairLine(PulseColor::PulseLineSoft, content));
        m_rows.insert(entry.id, row);
    }

    // Captures the constructor's locals by reference, so it must not be stored or called later.
    // Rows added through it land in m_options, and refresh() disables them while a save runs.
    const auto option = [&](const QString& glyph, const QString& text, PulseColor color,
                            std::function<void()> action) {
        auto* row = new OptionRow(glyph, text, color, content);
        connect(row, &QAbstractButton::clicked, this, std::move(action));
        column->addWidget(row);
        m_options.append(row);
    };
    // The option rows call the model and do not emit the sheet's signals themselves; those come
    // from the callbacks handed over in the inputs above.
    option(QStringLiteral("\u2295"), tr("Add something to this meal"), PulseColor::PulseBlue,
           [this] { m_model->addSomething(); });
    option(QStringLiteral("\u21C4"), tr("Ate something else instead"), PulseColor::PulseBlue,
           [this] { m_model->ateSomethingElse(); });
    if (m_fields.showsSkipWholeMeal)
        option(QStringLiteral("\u2296"), tr("Skipped the whole meal"), PulseColor::PulseInkSoft,
               [this] { m_model->skipWholeMeal(); });

    column->addSpacing(12);
    m_total =
        PulseLabel::label(QString(), PulseFont::monoBold12(), PulseColor::PulseInkSoft, content);
    m_total->setObjectName(QStringLiteral("DeviationTotal"));
    column->addWidget(m_total);
    m_error = PulseLabel::label(QString(), PulseFont::regular14(), PulseColor::PulseBad, content);
    m_error->setObjectName(QStringLiteral("DeviationError"));
    m_error->setWordWrap(true);
    m_error->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_error);
    column->addSpacing(14);
    auto* save = new SaveBar(content);
    save->setObjectName(QStringLiteral("DeviationSave"));
    save->setText(tr("Save %1").arg(m_fields.slot.name));
    save->setAccessibleName(save->text());
    connect(save, &QAbstractButton::clicked, this, [this] { m_model->save(); });
    // Kept as the base class because SaveBar is known to this source file alone; refresh() casts
    // it back.
    m_save = save;
    // Return anywhere in the sheet saves the meal.
    KeyboardPolicy::setPrimaryAction(this, save);
    column->addWidget(save);
    column->addStretch(1);
    scroll->setWidget(content);
    // The sheet's own colour shows through the scrolling column.
    content->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll, 1);

    // Connected after the last widget is made, because refresh() uses the rows, both labels and
    // the two buttons without checking that they exist.
    connect(m_model, &MealDeviationModel::changed, this, &MealDeviationSheet::refresh);
    Appearance::current().followColorScheme(this, [this] { refresh(); });
    refresh();
}

QAbstractButton* MealDeviationSheet::closeButton() const {
    return m_close;
}

QAbstractButton* MealDeviationSheet::entryButton(const QString& entryId,
                                                 const QString& which) const {
    // An unknown id gives a null row and so a null result. Null also comes back for parts that are
    // no buttons, such as "grams".
    QWidget* row = m_rows.value(entryId);
    return row ? row->findChild<QAbstractButton*>(which) : nullptr;
}

void MealDeviationSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs with each show event, so possibly more than once for a sheet, and after the
    // constructor's first refresh(). The model therefore has to answer for its amounts before they
    // are seeded.
    m_model->seedAmounts();
}

void MealDeviationSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseSheet));
}

void MealDeviationSheet::refresh() {
    const bool busy = m_model->busy();
    for (const DayPlanEntry& entry : m_fields.entries) {
        // Found for every entry, because the constructor built the rows from the same list and
        // nothing here changes that list afterwards.
        QWidget* row = m_rows.value(entry.id);
        const bool removed = m_model->isRemoved(entry.id);
        auto* name = row->findChild<PulseLabel*>(QStringLiteral("name"));
        // Starts from a fresh font each time, so the strike-out goes away again when a removal is
        // undone.
        QFont font = PulseFont::regular17();
        font.setStrikeOut(removed);
        name->setFont(font);
        name->setColor(removed ? PulseColor::PulseInkQuiet : PulseColor::PulseInk);
        // An entry with 150 grams and 240 kcal shows "240 kcal" and "150g". Once removed it shows
        // "not eaten" under a struck-out name, and the amount with its two buttons is hidden.
        row->findChild<PulseLabel*>(QStringLiteral("kcal"))
            ->setText(removed
                          ? tr("not eaten")
                          : QString::number(m_model->entryKcal(entry)) + QStringLiteral(" kcal"));
        row->findChild<PulseLabel*>(QStringLiteral("grams"))
            ->setText(QString::number(m_model->currentGrams(entry)) + QStringLiteral("g"));
        // The remove button is left out on purpose: it stays visible as the way to undo the
        // removal.
        for (const char* part : {"minus", "grams", "plus"})
            row->findChild<QWidget*>(QString::fromLatin1(part))->setVisible(!removed);
        // RoundButton has no Q_OBJECT, so findChild() searches for the base class. The cast holds
        // because the constructor gives the name "remove" to a RoundButton.
        auto* remove =
            static_cast<RoundButton*>(row->findChild<QAbstractButton*>(QStringLiteral("remove")));
        remove->setGlyph(removed ? QStringLiteral("\u21B6") : QStringLiteral("\u2715"));
        // The translated part ends in a space, to which the food's name is added: "Did not eat
        // Rice", and after removal "Undo remove Rice".
        remove->setAccessibleName((removed ? tr("Undo remove ") : tr("Did not eat ")) +
                                  entry.food.name);
    }
    // as_const keeps the loop from detaching the Qt list, which would copy it if it were shared.
    for (QAbstractButton* row : std::as_const(m_options))
        row->setEnabled(!busy);
    m_total->setText(tr("Total: %1 kcal").arg(m_model->totalKcal()));
    // Without an error the label is hidden and its text emptied, so an earlier message does not
    // linger.
    m_error->setVisible(m_model->errorText().has_value());
    m_error->setText(m_model->errorText().value_or(QString()));
    m_save->setEnabled(!busy);
    static_cast<SaveBar*>(m_save)->setBusy(busy);
    // Complements the BusyDismissGuard, which covers Escape and closing the dialog but not this
    // button.
    m_close->setEnabled(!busy);
}

/*
 * Shows and edits the birthdate in one row. User input runs from the picker through pick() to the
 * model; display runs the other way, from the model's changed signal through sync() to the
 * widgets. sync() blocks the picker's signals, so writing the model's state back is not taken for
 * input.
 */
#include "profile/views/BirthdateRow.h"

#include "platform/DateText.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>

BirthdateRow::BirthdateRow(std::unique_ptr<BirthdateRowModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("BirthdateRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    auto* eyebrow = new PulseLabel(tr("BIRTHDATE"), this);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(eyebrow);
    line->addWidget(eyebrow);
    m_spinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.6, this);
    line->addWidget(m_spinner);
    line->addStretch();
    m_notSet = new PulseLabel(tr("Not set"), this);
    m_notSet->setObjectName(QStringLiteral("BirthdateNotSet"));
    m_notSet->setFont(PulseFont::regular14());
    m_notSet->setColor(PulseColor::PulseInkMute);
    line->addWidget(m_notSet);
    m_picker = new QDateEdit(this);
    m_picker->setObjectName(QStringLiteral("BirthdatePicker"));
    m_picker->setAccessibleName(tr("Birthdate"));
    // Must be on before calendarWidget() is called below, which gives null without the popup.
    m_picker->setCalendarPopup(true);
    // The day as the app writes a day with its year.
    m_picker->setDisplayFormat(DateText::pattern(DateText::Style::dayMonthYear));
    m_picker->setFont(PulseFont::regular14());
    line->addWidget(m_picker);
    column->addLayout(line);
    m_error = new PulseLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("BirthdateError"));
    m_error->setFont(PulseFont::regular14());
    m_error->setColor(PulseColor::PulseBad);
    m_error->setWordWrap(true);
    // Keeps a message from being interpreted as rich text.
    m_error->setTextFormat(Qt::PlainText);
    column->addWidget(m_error);

    // A day chosen in the calendar is committed; typed digits only once the
    // field is confirmed or left.
    connect(m_picker->calendarWidget(), &QCalendarWidget::clicked, this, [this](QDate date) {
        m_picker->setDate(date);
        // While no birthdate is stored the picker still shows the model's date, so clicking that
        // very day has to count as a choice.
        if (date != m_model->date() || !m_model->isSet())
            m_model->pick(date);
    });
    connect(m_picker, &QDateEdit::editingFinished, this, &BirthdateRow::commit);
    connect(m_model.get(), &BirthdateRowModel::changed, this, &BirthdateRow::sync);
    // sync() writes the colours into the style sheet as fixed values, so a change of scheme has to
    // run it again.
    Appearance::current().followColorScheme(this, [this] { sync(); });
    sync();
}

BirthdateRow::~BirthdateRow() = default;

qreal BirthdateRow::pickerOpacity() const {
    return m_model->isSet() ? 1.0 : 0.6;
}

void BirthdateRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the row is hidden and shown, so seed() is called more than
    // once.
    m_model->seed();
}

void BirthdateRow::commit() {
    // Leaving the field unchanged commits nothing.
    const QDate date = m_picker->date();
    // Unlike a calendar click, this passes over the model's own date even while none is stored;
    // otherwise just leaving the field would set a birthdate.
    if (date != m_model->date())
        m_model->pick(date);
}

void BirthdateRow::sync() {
    // The range is read at each redraw, so no future day is offered.
    const QSignalBlocker quiet(m_picker);
    // The range comes before the date, because QDateEdit keeps its date within the range in force.
    m_picker->setDateRange(m_model->earliest(), m_model->latest());
    m_picker->setDate(m_model->date());
    // Disabling a focused picker takes its focus away, which would emit editingFinished and run
    // commit() but for the blocker above.
    m_picker->setEnabled(!m_model->busy());
    // Dimmed to 60 % while no birthdate is stored.
    QColor ink = PulsePalette::color(PulseColor::PulseInk);
    ink.setAlphaF(pickerOpacity());
    // HexArgb puts the alpha first: an opacity of 0.6 is 153 of 255, so the ink starts with #99.
    // The default name() would drop the alpha and with it the dimming.
    m_picker->setStyleSheet(
        QStringLiteral("QDateEdit { color: %1; background: transparent; border: 1px solid %2;"
                       " border-radius: 8px; padding: 4px 8px; }")
            .arg(ink.name(QColor::HexArgb),
                 PulsePalette::color(PulseColor::PulseLine).name(QColor::HexArgb)));
    m_notSet->setVisible(!m_model->isSet());
    m_spinner->setVisible(m_model->busy());
    m_error->setText(m_model->errorText().value_or(QString()));
    // A hidden label takes no room in the layout, so the row shrinks back once the error is gone.
    m_error->setVisible(m_model->errorText().has_value());
}

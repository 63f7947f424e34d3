/*
 * Lays out the sheet in the constructor; after that the push model drives it. The picker and the
 * push button call into the model, its `changed` signal runs sync(), and sync() redraws the
 * button, the error and the note from the model's state. The weight and the starting date are read
 * once, at construction, and sync() does not refresh them. applyColours() ends in sync() because
 * the button's fill depends on both the palette and the push state.
 */
#include "health/views/WeightHealthPushSheet.h"

#include "health/WeightHealthPushModel.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WeightHealthPushSheet::WeightHealthPushSheet(WeightHealthPushModel* model, const QDateTime& now,
                                             QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("WeightHealthPushSheet"));
    setAutoFillBackground(true);
    setFixedHeight(320);
    // A model that already has a parent keeps it; one without is owned by the sheet and dies with
    // it.
    if (!model->parent())
        model->setParent(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 18);
    column->setSpacing(12);
    auto* bar = new QHBoxLayout();
    m_title = new QLabel(tr("Push to Apple Health"), this);
    m_title->setFont(PulseFont::heavy17());
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("WeightHealthPushDone"));
    m_done->setFlat(true);
    m_done->setCursor(Qt::PointingHandCursor);
    bar->addWidget(m_title);
    bar->addStretch(1);
    bar->addWidget(m_done);
    column->addLayout(bar);

    auto* row = new QHBoxLayout();
    m_weight = new QLabel(model->weightText(), this);
    m_weight->setObjectName(QStringLiteral("WeightHealthPushWeight"));
    m_weight->setFont(PulseFont::digitsHeavy30());
    m_unit = new QLabel(tr("kg"), this);
    m_unit->setFont(PulseFont::heavy17());
    row->addWidget(m_weight, 0, Qt::AlignBaseline);
    row->addWidget(m_unit, 0, Qt::AlignBaseline);
    row->addStretch(1);
    column->addLayout(row);

    auto* pickerRow = new QHBoxLayout();
    auto* pickerLabel = new QLabel(tr("Date & time"), this);
    pickerLabel->setFont(PulseFont::regular14());
    m_picker = new QDateTimeEdit(model->date().toLocalTime(), this);
    m_picker->setObjectName(QStringLiteral("WeightHealthPushDate"));
    m_picker->setAccessibleName(tr("Date & time"));
    m_picker->setCalendarPopup(true);
    m_picker->setDisplayFormat(QStringLiteral("d MMM yyyy, HH:mm"));
    m_picker->setMaximumDateTime(now.toLocalTime());
    pickerRow->addWidget(pickerLabel);
    pickerRow->addStretch(1);
    pickerRow->addWidget(m_picker);
    column->addLayout(pickerRow);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("WeightHealthPushError"));
    m_error->setWordWrap(true);
    m_error->setFont(PulseFont::regular14());
    column->addWidget(m_error);

    m_push = new QPushButton(this);
    m_push->setObjectName(QStringLiteral("WeightHealthPushButton"));
    m_push->setFont(PulseFont::heavy15());
    m_push->setMinimumHeight(46);
    column->addWidget(m_push);

    m_note = new QLabel(tr("Apple Health isn't available on this device."), this);
    m_note->setObjectName(QStringLiteral("WeightHealthPushNote"));
    m_note->setWordWrap(true);
    m_note->setFont(PulseFont::regular14());
    column->addWidget(m_note);
    column->addStretch(1);

    // The surrounding window is looked up at the click, because a host can put the sheet into its
    // dialog after this constructor has returned.
    connect(m_done, &QPushButton::clicked, this, [this] { SheetOverlay::sheetOf(this)->close(); });
    // The picker shows local time and the model is given UTC: at UTC+2, picking 08:30 passes
    // 06:30. The model is the connection's context, so the captured pointer is not used once the
    // model is destroyed.
    connect(m_picker, &QDateTimeEdit::dateTimeChanged, model,
            [model](const QDateTime& date) { model->setDate(date.toUTC()); });
    connect(m_push, &QPushButton::clicked, model, [model] { model->push(); });
    connect(model, &WeightHealthPushModel::changed, this, &WeightHealthPushSheet::sync);
    applyColours();
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    sync();
}

// Needs the labels and buttons to exist before the first call, since it styles them and then runs
// sync(). The Window colour is painted because the constructor turned on autoFillBackground.
void WeightHealthPushSheet::applyColours() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PulsePalette::color(PulseColor::PulseSheet));
    setPalette(pal);
    const auto ink = [](PulseColor c) {
        return QStringLiteral("color: %1;").arg(PulsePalette::color(c).name());
    };
    m_title->setStyleSheet(ink(PulseColor::PulseInk));
    m_weight->setStyleSheet(ink(PulseColor::PulseInk));
    m_unit->setStyleSheet(ink(PulseColor::PulseInkSoft));
    m_error->setStyleSheet(ink(PulseColor::PulseBad));
    m_note->setStyleSheet(ink(PulseColor::PulseInkQuiet));
    m_done->setStyleSheet(QStringLiteral("QPushButton { border: none; %1 font-weight: 600; }")
                              .arg(ink(PulseColor::PulseBlue)));
    sync();
}

void WeightHealthPushSheet::sync() {
    const bool pushed = m_model->pushed();
    // A finished push wins over a running one: with both flags set, the button reads as pushed.
    m_push->setText(pushed ? tr("Pushed to Apple Health")
                           : (m_model->busy() ? tr("Pushing…") : tr("Push to Apple Health")));
    m_push->setEnabled(m_model->canPush());
    const QString fill =
        pushed ? PulsePalette::color(PulseColor::PulseGood).name() : QStringLiteral("#ff2d55");
    // The radius of 23 is half the minimum height of 46, which rounds the ends fully. The disabled
    // fill is paler before a push but equals the normal fill after one, so a finished push does
    // not look faded.
    m_push->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 23px;"
                                         " color: white; background: %1; }"
                                         "QPushButton:disabled { color: rgba(255,255,255,0.7);"
                                         " background: %2; }")
                              .arg(fill, pushed ? fill : QStringLiteral("#f598ab")));
    // Without an error the label is hidden as well as emptied, so the column keeps no space for
    // it.
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
    m_note->setVisible(!m_model->isHealthAvailable());
}

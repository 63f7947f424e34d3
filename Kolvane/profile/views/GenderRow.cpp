/*
 * Builds one button per gender choice and passes a click to the model's save(). The model's
 * changed signal runs sync(), which sets the marks, the busy state and the error from the model,
 * so the model and not the button decides what is marked. Buttons and choices are matched by their
 * position in allCases().
 */
#include "profile/views/GenderRow.h"

#include "profile/views/ProfileRowHeader.h"
#include "ui/ActivitySpinner.h"
#include "ui/CheckOptionButton.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

GenderRow::GenderRow(std::unique_ptr<GenderRowModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("GenderRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    m_spinner = addProfileRowHeader(column, tr("GENDER"), this);
    for (const GenderChoice choice : GenderSelectModel::allCases()) {
        auto* option = new CheckOptionButton(GenderSelectModel::label(choice), this);
        connect(option, &QAbstractButton::clicked, this, [this, choice] { m_model->save(choice); });
        column->addWidget(option);
        m_options.append(option);
    }
    // The offer to match the app icon never shows here: the desktop has no
    // alternate app icons.
    auto* caption = new PulseLabel(tr("Used only to pick your body gauge artwork."), this);
    caption->setFont(PulseFont::medium10());
    caption->setColor(PulseColor::PulseInkMute);
    caption->setWordWrap(true);
    column->addWidget(caption);
    m_error = new PulseLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("GenderError"));
    m_error->setFont(PulseFont::regular14());
    m_error->setColor(PulseColor::PulseBad);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    column->addWidget(m_error);
    connect(m_model.get(), &GenderRowModel::changed, this, &GenderRow::sync);
    sync();
}

GenderRow::~GenderRow() = default;

// indexOf() gives -1 for a choice not in the list, and QList::value() turns that into null instead
// of failing.
QAbstractButton* GenderRow::option(GenderChoice choice) const {
    return m_options.value(int(GenderSelectModel::allCases().indexOf(choice)));
}

void GenderRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on each show, not just the first.
    m_model->seed();
}

void GenderRow::sync() {
    const auto cases = GenderSelectModel::allCases();
    // Relies on m_options having been filled in the order of allCases(), so that i means the same
    // choice in both.
    for (int i = 0; i < m_options.size(); ++i) {
        m_options[i]->setChecked(cases[i] == m_model->selection());
        // No second choice can be clicked while a save runs.
        m_options[i]->setEnabled(!m_model->busy());
        m_options[i]->update();
    }
    m_spinner->setVisible(m_model->busy());
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
}

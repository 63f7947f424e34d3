/*
 * Presents the starter screen with its two choices and passes clicks on to the model. Title, text
 * and the second button's label are read once while building; after that the model's changed
 * signal leads to apply, which updates only the buttons. The view decides nothing itself about
 * what a choice does.
 */
#include "day/views/FirstRunStarterView.h"

#include "day/views/DayPainting.h"
#include "day/views/StructureRowChrome.h"
#include "ui/ButtonSpinner.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QPushButton>
#include <QVBoxLayout>

FirstRunStarterView::FirstRunStarterView(std::unique_ptr<FirstRunStarterModel> model,
                                         QWidget* parent)
    : QWidget(parent)
    , m_model(model.release()) {
    // The unique_ptr has given the model up, so from here the view owns it as its Qt parent. The
    // model must not be null, as it is used at once.
    m_model->setParent(this);
    setObjectName(QStringLiteral("FirstRunStarterView"));
    const FirstRunStarterModel::Form form = m_model->form();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto* symbol =
        new SymbolLabel(QStringLiteral("calendar.badge.plus"), PulseColor::PulseBlue, 44, this);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = PulseLabel::label(form.title, PulseFont::bold22(), PulseColor::PulseInk, this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text =
        PulseLabel::label(form.text, PulseFont::regular14(), PulseColor::PulseInkSoft, this, true);
    text->setAlignment(Qt::AlignCenter);
    text->setContentsMargins(20, 0, 20, 0);
    column->addWidget(text);
    m_primary = new ModalPrimaryButton(form.primary, this);
    m_primary->setObjectName(QStringLiteral("primary"));
    m_primary->setAccessibleName(form.primary);
    column->addWidget(m_primary);
    m_secondary = StructureRowChrome::textButton(form.secondary, PulseFont::regular14(),
                                                 PulseColor::PulseInkSoft, this);
    m_secondary->setObjectName(QStringLiteral("buildManually"));
    m_secondary->setMinimumHeight(44);
    column->addWidget(m_secondary);
    column->addStretch(1);
    // The model is the receiver of both clicks, so these connections end with it.
    connect(m_primary, &QAbstractButton::clicked, m_model, [this] { m_model->primary(); });
    connect(m_secondary, &QPushButton::clicked, m_model, [this] { m_model->buildManually(); });
    connect(m_model, &FirstRunStarterModel::changed, this, &FirstRunStarterView::apply);
    apply();
}

// While the model is busy both buttons are disabled, so neither choice can be clicked during the
// other's work. The form is read again to give the spinner helper the current label.
void FirstRunStarterView::apply() {
    const FirstRunStarterModel::Form form = m_model->form();
    const bool busy = m_model->busy();
    ButtonSpinner::setBusy(m_primary, busy, form.primary);
    m_primary->setEnabled(!busy);
    m_secondary->setEnabled(!busy);
}

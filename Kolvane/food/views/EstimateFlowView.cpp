/*
 * Presents one estimate flow by swapping screens in a stack as the model's phase changes. The
 * screens and the back button act on the model, its phaseChanged signal leads to showPhase(), and
 * that replaces the screen and adjusts the bar. Closing goes the other way: the close button and
 * the screens all end in closeRequested, which the owner of the sheet has to answer. The view owns
 * the model while the screens may hold plain pointers to it, so the order of destruction matters.
 */
#include "food/views/EstimateFlowView.h"

#include "food/EstimateFlowModel.h"
#include "food/views/EstimateConfirmedView.h"
#include "food/views/EstimateProposalView.h"
#include "food/views/EstimateViewPieces.h"
#include "food/views/FoodViewPieces.h"
#include "ui/Appearance.h"
#include "ui/CloseCircleButton.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QGridLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

EstimateFlowView::EstimateFlowView(std::unique_ptr<EstimateFlowModel> model,
                                   EstimateInputView::Hosted hosted, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_hosted(std::move(hosted)) {
    setObjectName(QStringLiteral("EstimateFlowView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(12, 10, 12, 10);
    m_close = new CloseCircleButton({32, false}, bar);
    connect(m_close, &CloseCircleButton::clicked, this, &EstimateFlowView::closeRequested);
    m_close->setObjectName(QStringLiteral("closeButton"));
    FoodSymbolButton::Look backLook = EstimateViewPieces::symbolLook(
        TemplateImage::symbolPath(QStringLiteral("chevron.left")), 14, PulseColor::PulseInkSoft);
    backLook.text = tr("Edit");
    backLook.font = PulseFont::makeSystem(15, QFont::DemiBold);
    m_back = new FoodSymbolButton(backLook, bar);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setAccessibleName(tr("Back to input"));
    // Goes straight to the model; the view itself changes only when phaseChanged comes back.
    connect(m_back, &QAbstractButton::clicked, m_model.get(), &EstimateFlowModel::backToInput);
    m_title = PulseLabel::label({}, PulseFont::makeSystem(17, QFont::DemiBold),
                                PulseColor::PulseInk, bar);
    m_title->setAlignment(Qt::AlignCenter);
    // The two buttons share the leading place. showPhase() shows close in the input phase, back in
    // the proposal phase and neither once confirmed.
    auto* leading = new QHBoxLayout;
    leading->setSpacing(0);
    leading->addWidget(m_close);
    leading->addWidget(m_back);
    leading->addStretch(1);
    grid->addLayout(leading, 0, 0);
    // Same grid cell as the buttons, so the title is centred on the whole bar and does not shift
    // with the width of the leading button.
    grid->addWidget(m_title, 0, 0, Qt::AlignCenter);
    // Keeps the bar from shrinking in the confirmed phase, when both buttons are hidden.
    grid->setRowMinimumHeight(0, 32);
    column->addWidget(bar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    connect(m_model.get(), &EstimateFlowModel::phaseChanged, this, &EstimateFlowView::showPhase);
    // The confirmed screen needs the result, which may be set after the phase. In the other phases
    // the change is ignored, since showPhase() would replace the current screen and lose its
    // state.
    connect(m_model.get(), &EstimateFlowModel::confirmResultChanged, this, [this] {
        if (m_model->phase() == EstimateFlowModel::Phase::confirmed)
            showPhase();
    });
    showPhase();
    Appearance::current().followColorScheme(this);
}

// Members are destroyed before QWidget deletes its children, so without this the model would go
// first. Replaced screens still waiting for deleteLater() are children of the stack too and go
// with it.
EstimateFlowView::~EstimateFlowView() {
    // The screens go before the model they show.
    delete m_stack;
}

QString EstimateFlowView::title() const {
    switch (m_model->phase()) {
    case EstimateFlowModel::Phase::input:
        return tr("Add a food estimate");
    case EstimateFlowModel::Phase::proposal:
        return tr("Review estimate");
    case EstimateFlowModel::Phase::confirmed:
        return tr("Logged");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

// Safe to repeat within a phase: it drops the current screen and builds another from the model's
// present state.
void EstimateFlowView::showPhase() {
    const EstimateFlowModel::Phase phase = m_model->phase();
    m_title->setText(title());
    m_close->setVisible(phase == EstimateFlowModel::Phase::input);
    m_back->setVisible(phase == EstimateFlowModel::Phase::proposal);

    // A new screen for each phase: the review's own state starts afresh when
    // the flow comes back to it.
    if (m_screen) {
        // removeWidget() leaves the screen alive as a child of the stack. Deletion is deferred
        // because the phase change may have started in a handler of this very screen, such as its
        // submit button.
        m_stack->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    QWidget* screen = nullptr;
    switch (phase) {
    case EstimateFlowModel::Phase::input: {
        auto* input = new EstimateInputView(m_model.get(), m_hosted, m_stack);
        connect(input, &EstimateInputView::closeRequested, this, &EstimateFlowView::closeRequested);
        screen = input;
        break;
    }
    case EstimateFlowModel::Phase::proposal: {
        auto* review = new EstimateProposalView(m_model->makeProposal(), m_stack);
        connect(review, &EstimateProposalView::closeRequested, this,
                &EstimateFlowView::closeRequested);
        screen = review;
        break;
    }
    case EstimateFlowModel::Phase::confirmed:
        // Without a result no screen is made and m_screen becomes null; the confirmResultChanged
        // handler calls again when there is one.
        if (m_model->confirmResult()) {
            // Stays empty when the model has no proposal, and the confirmed screen then shows no
            // macros.
            std::optional<EstimateConfirmedView::Macros> portion;
            if (m_model->proposal()) {
                const EstimateMacroSet& full = m_model->proposal()->fullPortion;
                // Filled by position, so the values must follow the order in Macros: kcal,
                // protein, carbs, fat.
                portion =
                    EstimateConfirmedView::Macros{full.kcal, full.proteinG, full.carbsG, full.fatG};
            }
            const ConfirmFoodEstimateResponse& result = *m_model->confirmResult();
            auto* confirmed =
                new EstimateConfirmedView({result.foodName, result.date, portion}, m_stack);
            connect(confirmed, &EstimateConfirmedView::doneRequested, this,
                    &EstimateFlowView::closeRequested);
            // The log button that brought the user here is gone, so the focus
            // is the flow's own: Return there means "Done".
            KeyboardPolicy::setPrimaryAction(this, confirmed->doneButton());
            screen = confirmed;
        }
        break;
    }
    m_screen = screen;
    if (screen) {
        m_stack->addWidget(screen);
        m_stack->setCurrentWidget(screen);
    }
}

void EstimateFlowView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseSheet).resolve());
}

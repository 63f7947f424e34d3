#pragma once

#include "food/views/EstimateInputView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CloseCircleButton;
class EstimateFlowModel;
class FoodSymbolButton;
class PulseLabel;
class QStackedWidget;

// The sheet of one food-estimate flow: the screen of the flow's phase under
// a bar with the phase's title and leading button. It owns the flow's model
// for its presentation.
class EstimateFlowView : public QWidget {
    Q_OBJECT

public:
    EstimateFlowView(std::unique_ptr<EstimateFlowModel> model, EstimateInputView::Hosted hosted,
                     QWidget* parent = nullptr);
    ~EstimateFlowView() override;

    EstimateFlowModel& model() const { return *m_model; }
    // "Add a food estimate", "Review estimate" or "Logged".
    QString title() const;
    // The screen shown: EstimateInputView, EstimateProposalView,
    // EstimateConfirmedView, or null.
    QWidget* screen() const { return m_screen; }
    CloseCircleButton* closeButton() const { return m_close; }
    FoodSymbolButton* backButton() const { return m_back; }

signals:
    // Dismiss the sheet.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPhase();

    std::unique_ptr<EstimateFlowModel> m_model;
    EstimateInputView::Hosted m_hosted;
    PulseLabel* m_title;
    CloseCircleButton* m_close;
    FoodSymbolButton* m_back;
    QStackedWidget* m_stack;
    QPointer<QWidget> m_screen;
};

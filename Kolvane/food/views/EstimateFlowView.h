#pragma once

#include "food/views/EstimateInputView.h"

#include <QPointer>
#include <QWidget>

class CloseCircleButton;
class EstimateFoodStore;
class FoodSymbolButton;
class PulseLabel;
class QStackedWidget;

// The sheet of one food-estimate flow: the screen of the store's phase
// under a bar with the phase's title and leading button. It owns the store
// for its presentation and releases it when it goes; a run still going
// keeps the store until it ends.
class EstimateFlowView : public QWidget {
    Q_OBJECT

public:
    EstimateFlowView(EstimateFoodStore* store, EstimateInputView::Hosted hosted,
                     QWidget* parent = nullptr);
    ~EstimateFlowView() override;

    EstimateFoodStore& store() const { return *m_store; }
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

    EstimateFoodStore* m_store;
    EstimateInputView::Hosted m_hosted;
    PulseLabel* m_title;
    CloseCircleButton* m_close;
    FoodSymbolButton* m_back;
    QStackedWidget* m_stack;
    QPointer<QWidget> m_screen;
};

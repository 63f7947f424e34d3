#pragma once

#include "day/CatchUpTrainingCardModel.h"
#include "day/DayScreens.h"
#include "health/views/TrainingTypeListSheet.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CatchUpCardButton;
class FlowLayout;
class PulseLabel;
class QAbstractButton;

// The catch-up card of a training slot: header, the chosen types as tokens
// with the add tile, the suggestion line, the error line, "Done" and "Skip".
class CatchUpTrainingCard : public QWidget {
    Q_OBJECT

public:
    // Takes the model over.
    CatchUpTrainingCard(std::unique_ptr<CatchUpTrainingCardModel> model,
                        TrainingTypeListFactory typeList = {}, QWidget* parent = nullptr);

    CatchUpTrainingCardModel& model() { return *m_model; }
    CatchUpCardButton* doneButton() const { return m_done; }
    CatchUpCardButton* skipButton() const { return m_skip; }
    QAbstractButton* addTile() const { return m_addTile; }
    // The dialog holding the training-type list while it is open.
    QDialog* typeList() const { return m_typeList; }
    QString errorText() const;
    QStringList tokenNames() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();
    void rebuildTokens();

    TrainingTypeListFactory m_makeTypeList;
    CatchUpTrainingCardModel* m_model;
    FlowLayout* m_flow;
    QAbstractButton* m_addTile;
    PulseLabel* m_suggestion;
    PulseLabel* m_error;
    CatchUpCardButton* m_done;
    CatchUpCardButton* m_skip;
    QPointer<QDialog> m_typeList;
    QList<QWidget*> m_tokens;
    QStringList m_builtTokens;
};

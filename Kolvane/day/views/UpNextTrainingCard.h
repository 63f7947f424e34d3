#pragma once

#include "day/DayActiveTargetType.h"
#include "day/DayAvailableTargetType.h"
#include "day/DayScreens.h"
#include "day/DayState.h"
#include "day/SlotSkip.h"
#include "day/UpNextTrainingModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class FlowLayout;
class PulseLabel;
class QPushButton;
class QAbstractButton;
class SlotSkipButton;

// The up-next card of the active training slot: the suggested training under
// the slot's focus, the chosen types as tokens (with minutes where a type is
// counted in minutes), "Done" to log them, the focus and the usual time with
// their editors, and the skip control while nothing is logged. Its state and
// actions live in UpNextTrainingModel.
class UpNextTrainingCard : public QWidget {
    Q_OBJECT

public:
    using Undo = std::function<QCoro::Task<>()>;

    struct Fields {
        DaySlotInstance slot;
        std::optional<DayTrainingSuggestion> trainingSuggestion;
        QList<DayTrainingEntry> loggedTraining;
        QList<DayAvailableTargetType> availableTargetTypes;
        std::optional<DayActiveTargetType> activeTargetType;
        QString date;
    };

    // The fill of the Done button.
    static QColor greenPrimary() { return QColor(31, 122, 61); }

    // Takes the models over: the card's, and the skip control's while
    // nothing is logged (none: no skip control). `typeList` builds the
    // training list's catalogue (none: the list keeps none).
    UpNextTrainingCard(Fields fields, std::unique_ptr<UpNextTrainingModel> model,
                       std::unique_ptr<SlotSkipButtonModel> skip,
                       TrainingTypeListFactory typeList = {}, QWidget* parent = nullptr);
    ~UpNextTrainingCard() override;

    UpNextTrainingModel* model() const { return m_model; }
    QAbstractButton* doneButton() const;
    QPushButton* changeFocusButton() const { return m_changeFocus; }
    QPushButton* changeTimeButton() const { return m_changeTime; }
    // The skip control; none once training is logged.
    SlotSkipButton* skipButton() const { return m_skip; }
    QWidget* addTile() const { return m_addTile; }
    PulseLabel* suggestionLabel() const { return m_suggestion; }
    PulseLabel* focusLabel() const { return m_focus; }
    PulseLabel* errorLabel() const { return m_error; }
    QDialog* typeListSheet() const { return m_typeList; }
    QDialog* focusPicker() const { return m_focusPicker; }
    QDialog* timeEditor() const { return m_timeEditor; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildTokens();
    void syncSheets();
    QWidget* makeSheet(const QString& title);
    QDialog* presentSheet(QWidget* view, const QString& objectName, QSize preferred);
    void openTypeList();
    void openFocusPicker();
    void refreshFocusPicker();
    void openTimeEditor();
    void refreshTimeEditor();

    Fields m_fields;
    TrainingTypeListFactory m_makeTypeList;
    UpNextTrainingModel* m_model;
    QWidget* m_tokens;
    FlowLayout* m_tokenLayout;
    QWidget* m_addTile = nullptr;
    QStringList m_shownTokens;
    PulseLabel* m_suggestion;
    PulseLabel* m_focus;
    QPushButton* m_changeFocus;
    QWidget* m_timeRow = nullptr;
    PulseLabel* m_time = nullptr;
    QPushButton* m_changeTime = nullptr;
    QAbstractButton* m_done;
    PulseLabel* m_error;
    SlotSkipButton* m_skip = nullptr;
    QPointer<QDialog> m_typeList;
    QPointer<QDialog> m_focusPicker;
    QPointer<QDialog> m_timeEditor;
};

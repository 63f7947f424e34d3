#pragma once

#include "day/DayScreens.h"
#include "day/DayStructureSetupModel.h"

#include <QWidget>

#include <memory>

class ModalPrimaryButton;
class PulseLabel;
class QListWidget;
class QPushButton;
class TapRow;

// The set-up sheet over DayStructureSetupModel: the drafts in an editable
// list (drag to reorder, a delete button per row), "Add to my day", and the
// footer with progress, outcome and the primary button. While a save runs
// the sheet refuses to close. It owns its model; the rows and the add sheet
// are built from `screens`.
class DayStructureSetupSheet : public QWidget {
    Q_OBJECT

public:
    DayStructureSetupSheet(std::unique_ptr<DayStructureSetupModel> model, DayScreens screens,
                           QWidget* parent = nullptr);

    DayStructureSetupModel& model() { return *m_model; }
    QListWidget* list() const { return m_list; }
    ModalPrimaryButton* primaryButton() const { return m_primary; }
    TapRow* addButton() const { return m_add; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void rebuildRows();
    void rowsMoved(int from, int destination);

    DayScreens m_screens;
    DayStructureSetupModel* m_model;
    QListWidget* m_list = nullptr;
    TapRow* m_add = nullptr;
    QPushButton* m_cancel = nullptr;
    PulseLabel* m_progress = nullptr;
    PulseLabel* m_outcome = nullptr;
    ModalPrimaryButton* m_primary = nullptr;
    QList<ProposedSlot> m_shownDraft;
    QSet<QUuid> m_shownSaved;
    bool m_watchingWindow = false;
};

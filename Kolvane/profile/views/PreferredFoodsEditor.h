#pragma once

#include "profile/PreferredFoodsModel.h"

#include <QList>
#include <QWidget>

#include <memory>

class ActivitySpinner;
class FlowLayout;
class PulseLabel;
class QAbstractButton;
class QLineEdit;
class RemovableChip;

// The profile screen's "PREFERRED FOODS": the foods as removable chips, a
// field with a plus button that adds one, or the limit line once the list
// is full, and the line of a refused save.
class PreferredFoodsEditor : public QWidget {
    Q_OBJECT

public:
    explicit PreferredFoodsEditor(std::unique_ptr<PreferredFoodsModel> model,
                                  QWidget* parent = nullptr);
    ~PreferredFoodsEditor() override;

    PreferredFoodsModel& model() { return *m_model; }
    QList<RemovableChip*> chips() const { return m_chips; }
    QLineEdit* field() const { return m_field; }
    QAbstractButton* addButton() const { return m_add; }
    PulseLabel* emptyText() const { return m_empty; }
    PulseLabel* limitLine() const { return m_limit; }
    PulseLabel* errorLine() const { return m_error; }

private:
    void sync();
    void rebuildChips();
    void applyColours();

    std::unique_ptr<PreferredFoodsModel> m_model;
    QWidget* m_chipArea;
    FlowLayout* m_flow;
    QList<RemovableChip*> m_chips;
    QStringList m_shownFoods;
    ActivitySpinner* m_spinner;
    PulseLabel* m_empty;
    QWidget* m_addRow;
    QLineEdit* m_field;
    QAbstractButton* m_add;
    PulseLabel* m_limit;
    PulseLabel* m_error;
};

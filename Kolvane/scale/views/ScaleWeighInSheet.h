#pragma once

#include <QWidget>

#include <memory>

class ActivitySpinner;
class QAbstractButton;
class PulseLabel;
class QStackedLayout;
class ScaleSymbol;
class ScaleWeighInModel;

// The live weigh-in: the scale's name, the weight as it changes, whether it
// can be saved yet, and Save, Cancel or Done. Emits closeRequested when it
// is to go (Cancel, Done, or 2.5 s after a save).
class ScaleWeighInSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetHeight = 320;

    explicit ScaleWeighInSheet(std::unique_ptr<ScaleWeighInModel> model, QWidget* parent = nullptr);
    ~ScaleWeighInSheet() override;

    ScaleWeighInModel& model() const { return *m_model; }
    PulseLabel* titleLabel() const { return m_title; }
    PulseLabel* weightLabel() const { return m_weight; }
    PulseLabel* statusLabel() const { return m_status; }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* doneButton() const { return m_done; }
    bool showsWeighIn() const;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::unique_ptr<ScaleWeighInModel> m_model;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_waitingPage = nullptr;
    QWidget* m_weighInPage = nullptr;
    PulseLabel* m_title = nullptr;
    PulseLabel* m_weight = nullptr;
    PulseLabel* m_unit = nullptr;
    ScaleSymbol* m_statusIcon = nullptr;
    ActivitySpinner* m_statusSpinner = nullptr;
    PulseLabel* m_status = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_save = nullptr;
    QAbstractButton* m_done = nullptr;
};

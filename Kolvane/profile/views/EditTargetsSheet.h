#pragma once

#include "profile/EditTargetsModel.h"
#include "ui/PulsePalette.h"

#include <QWidget>

#include <memory>

class BusyDismissGuard;
class CloseCircleButton;
class PulseLabel;
class QFrame;
class QLineEdit;
class QPushButton;

// The sheet in which the user sets the day's macro targets in grams; the
// calories follow as they type. Save is the only way to save; the close
// button, Escape and the window's close do nothing while a save runs. Emits
// closeRequested when it is done (saved or closed); the presenter ends it.
class EditTargetsSheet : public QWidget {
    Q_OBJECT

public:
    explicit EditTargetsSheet(std::unique_ptr<EditTargetsModel> model, QWidget* parent = nullptr);
    ~EditTargetsSheet() override;

    EditTargetsModel& model() { return *m_model; }
    QLineEdit* field(EditTargetsModel::Field field) const;
    QPushButton* saveButton() const { return m_save; }
    CloseCircleButton* closeButton() const { return m_close; }
    PulseLabel* kcalLabel() const { return m_kcal; }
    PulseLabel* errorLine() const { return m_error; }
    PulseLabel* dayLine() const { return m_dayLine; }

    QSize sizeHint() const override { return {420, 460}; }

signals:
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Column {
        EditTargetsModel::Field field;
        QLineEdit* edit = nullptr;
        QFrame* rule = nullptr;
        PulseColor accent;
    };
    void sync();
    void applyColours();

    std::unique_ptr<EditTargetsModel> m_model;
    QList<Column> m_columns;
    CloseCircleButton* m_close = nullptr;
    PulseLabel* m_dayLine = nullptr;
    PulseLabel* m_kcal = nullptr;
    PulseLabel* m_kcalUnit = nullptr;
    PulseLabel* m_error = nullptr;
    QPushButton* m_save = nullptr;
    BusyDismissGuard* m_guard = nullptr;
    bool m_prefilled = false;
};

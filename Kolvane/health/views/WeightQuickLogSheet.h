#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class WeightQuickLogModel;

// The quick weight log: the day line, the weight field with its unit, the
// range hint and error line, the compact trend card when one is given, and
// the Save button pinned below. Closes its window when the model asks, and
// cannot be dismissed while a save is on the wire.
class WeightQuickLogSheet : public QWidget {
    Q_OBJECT

public:
    // `trendCard` (may be null) is laid out under the field and reparented.
    WeightQuickLogSheet(WeightQuickLogModel* model, QWidget* trendCard, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    // Places the link that takes the weight from a scale under the field.
    void setScaleEntry(QWidget* link);

protected:
    void showEvent(QShowEvent* event) override;
    // While a save runs, Escape and the window's own close button do not
    // dismiss the sheet, whichever window or panel hosts it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void applyColours();

    WeightQuickLogModel* m_model;
    QLabel* m_dayLine;
    QLineEdit* m_field;
    QLabel* m_unit;
    QLabel* m_hint;
    QLabel* m_error;
    QPushButton* m_save;
    QWidget* m_close;
    bool m_prefilled = false;
    bool m_wasBusy = false;
    class QBoxLayout* m_scaleSlot = nullptr;
};

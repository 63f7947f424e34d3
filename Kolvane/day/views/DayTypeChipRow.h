#pragma once

#include "day/DayTypeChipModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

// The day type of the viewed day as a chip at the leading edge; a tap opens
// the picker, which switches the viewed day to another of the user's types.
// Draws nothing unless the day has an active type and two or more types.
class DayTypeChipRow : public QWidget {
    Q_OBJECT

public:
    explicit DayTypeChipRow(std::unique_ptr<DayTypeChipModel> model, QWidget* parent = nullptr);
    ~DayTypeChipRow() override;

    DayTypeChipModel& model() const { return *m_model; }

    void setDate(const QString& date);
    std::optional<DayTypeChoice::Chip> chip() const;
    // The picker while it is open.
    QDialog* picker() const { return m_picker; }
    void openPicker();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    QRectF chipRect() const;

    std::unique_ptr<DayTypeChipModel> m_model;
    QPointer<QDialog> m_picker;
};

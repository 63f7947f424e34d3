#pragma once

#include "day/DayTypeChoice.h"

#include <QPointer>
#include <QWidget>

class APIClient;
class DayStateStore;
#include <QDialog>

// The day type of the viewed day as a chip at the leading edge; a tap opens
// the picker, which switches the viewed day to another of the user's types.
// Draws nothing unless the day has an active type and two or more types.
class DayTypeChipRow : public QWidget {
    Q_OBJECT

public:
    DayTypeChipRow(DayStateStore* dayState, APIClient* api, QString date,
                   QWidget* parent = nullptr);

    void setDate(const QString& date);
    std::optional<DayTypeChoice::Chip> chip() const;
    // The picker while it is open.
    QDialog* picker() const { return m_picker; }
    void openPicker();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    QRectF chipRect() const;

    DayStateStore* m_dayState;
    APIClient* m_api;
    QString m_date;
    QPointer<QDialog> m_picker;
};

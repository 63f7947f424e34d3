#pragma once

#include "chat/SheetSyncLineModel.h"

#include <QPointer>
#include <QWidget>

class QLabel;

// The drawer's line on the coach's spreadsheet sync: a warning banner while
// the sync is paused or failing, a quiet line with the last sync time
// otherwise, hidden while no sheet is connected. It shows what its model says
// and has no action.
class SheetSyncLine : public QWidget {
    Q_OBJECT

public:
    using Display = SheetSyncLineModel::Display;

    // The line does not own its model (the drawer's model does); once the
    // model is gone the line says nothing.
    explicit SheetSyncLine(SheetSyncLineModel& model, QWidget* parent = nullptr);
    const Display& display() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<SheetSyncLineModel> m_model;
    QWidget* m_icon;
    QLabel* m_text;
};

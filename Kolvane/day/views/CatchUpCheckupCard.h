#pragma once

#include "day/DaySlotInstance.h"

#include <QWidget>

class CatchUpCardButton;

// The catch-up card of a checkup slot: its header and "Open checkup", which
// asks the host to open the checkup form. No state, no request.
class CatchUpCheckupCard : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        DaySlotInstance slot;
    };

    explicit CatchUpCheckupCard(Fields fields, QWidget* parent = nullptr);

signals:
    void openRequested();

private:
    Fields m_fields;
    CatchUpCardButton* m_open;
};

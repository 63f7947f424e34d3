#pragma once

#include <QList>
#include <QString>

// The funnel's short lines naming the everyday failures of dieting by plan.
struct PainBeat {
    int id = 0;
    QString copy; // translated on display

    // The fixed list, in order; the story screen shows the first.
    static const QList<PainBeat>& all();
};

#pragma once

#include <QObject>

class ScaleSyncCoordinator;

// Whether the weigh-in sheet that opens by itself is wanted now: while the
// coordinator has a live weigh-in and nothing suppresses the sheet. Closing
// the sheet, however it was closed, ends the session.
class ScaleAutoPresentModel : public QObject {
    Q_OBJECT

public:
    explicit ScaleAutoPresentModel(ScaleSyncCoordinator& coordinator, QObject* parent = nullptr);

    bool wanted() const;
    void sheetClosed();

signals:
    // The live weigh-in or its suppression moved (`wanted()` may be as it
    // was).
    void changed();

private:
    ScaleSyncCoordinator& m_coordinator;
};

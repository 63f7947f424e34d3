#pragma once

#include "platform/OwnedTask.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The visibility state of a food-add card: which visibility the chip shows
// and whether a change is under way. The chip switches at once and the change
// goes out through the owner's updater; a change that fails is taken back.
// Seeded once, from the device's remembered choice, else the food's own,
// else private; later inputs never reset it.
class ConfirmFoodAddCardModel : public QObject {
    Q_OBJECT

public:
    // Answers true only when the backend accepted the new visibility.
    using Updater = std::function<QCoro::Task<bool>(bool isPublic)>;

    ConfirmFoodAddCardModel(std::optional<bool> overrideIsPublic,
                            std::optional<bool> payloadIsPublic, QObject* parent = nullptr);

    bool isPublic() const { return m_isPublic; }
    bool visibilityBusy() const { return m_busy; }

    // Flips the visibility through `updater`; nothing without one or while a
    // change runs.
    void toggle(const Updater& updater);

signals:
    void changed();

private:
    OwnedTask run(Updater updater, bool newValue, bool oldValue);

    bool m_isPublic;
    bool m_busy = false;
};

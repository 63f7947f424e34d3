#pragma once

#include "chat/tools/ProposeFoodAddOutput.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The food-add proposal card's inputs and its own state. The inputs come
// anew with each draw of the message (the add's outcome arrives that way);
// the visibility shown and whether a change of it is in flight belong to the
// card and survive new inputs: they are seeded once, when the card is made.
class ProposeFoodAddCardModel : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        ProposeFoodAddOutput payload;
        std::function<void(bool isPublic)> onConfirm;
        bool isConfirmDisabled = false;
        bool isAdded = false;
        bool showVisibility = true;
        std::optional<QString> confirmedFoodId;
        std::function<void(bool isPublic)> onSetVisibility;
        std::function<QCoro::Task<bool>(bool isPublic)> onUpdateVisibility;
        std::optional<bool> initialIsPublicOverride;
    };

    enum class Actions {
        none,             // no actions area
        visibilityAndAdd, // the segmented control over the add button
        addOnly,
        addedWithChip,
        addedButton // the add button in its added look
    };

    explicit ProposeFoodAddCardModel(Inputs inputs, QObject* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs inputs);

    bool isPublic() const { return m_isPublic; }
    bool visibilityBusy() const { return m_visibilityBusy; }
    Actions actions() const { return actionsFor(m_inputs); }
    bool addEnabled() const { return !m_inputs.isAdded && !m_inputs.isConfirmDisabled; }

    // The add button: a light haptic, then onConfirm with the current choice.
    void confirm();
    // The segmented control before adding.
    void choosePublic(bool isPublic);
    // The chip after adding: optimistic, rolled back when the change fails.
    OwnedTask toggleVisibility();

    static Actions actionsFor(const Inputs& inputs);

signals:
    void changed();

private:
    Inputs m_inputs;
    bool m_isPublic = false;
    bool m_visibilityBusy = false;
};

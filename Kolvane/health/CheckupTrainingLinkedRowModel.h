#pragma once

#include "day/DayCheckupFieldDefs.h"
#include "health/CheckupTrainingSectionModel.h"

#include <optional>

// The row of a checkup field that is answered by logging training: it shows
// the field's label and what the day logged for it, and a tap opens the list
// of training types with the day's types ticked. Loading, ticking and saving
// work exactly as in the form's training block (each change saved half a
// second after the last one, Done at once, never two saves at once); the row
// adds the field it answers. GUI thread only.
class CheckupTrainingLinkedRowModel : public CheckupTrainingSectionModel {
    Q_OBJECT

public:
    // What the host shows for the field; read afresh on every refresh.
    struct Inputs {
        QString label;
        DayCheckupTrainingLink link;
        // Absent: nothing is logged for the field yet.
        std::optional<QString> loggedValue;
    };

    // `clock` is required.
    CheckupTrainingLinkedRowModel(APIClient* api, const Clock* clock, DelayScheduler* scheduler,
                                  QString date, std::function<Inputs()> inputs,
                                  std::function<QList<DayTrainingEntry>()> training,
                                  std::function<void()> onLogged, QObject* parent = nullptr);

    Inputs inputs() const { return m_inputs(); }

private:
    std::function<Inputs()> m_inputs;
};

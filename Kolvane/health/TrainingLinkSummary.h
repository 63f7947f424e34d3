#pragma once

#include "day/DayCheckupFieldDefs.h"
#include "day/TrainingTypeItem.h"
#include "health/TrainingLinkPickerModel.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

// What the one-line training-link control of a checkup field shows: the
// link, or without one the backend's suggestion, and what the link picker
// starts from.
struct TrainingLinkSummary {
    Q_DECLARE_TR_FUNCTIONS(TrainingLinkSummary)

public:
    enum class Tint {
        linked,    // a link is present
        suggested, // no link; a usable suggestion
        none
    };

    struct Inputs {
        QList<TrainingTypeItem> types;
        QStringList typeIds;
        std::optional<QString> category;
        std::optional<DayCheckupTrainingLink> suggestion;
    };

    static bool hasLink(const Inputs& inputs);
    static bool hasSuggestion(const Inputs& inputs);
    static QStringList linkedNames(const Inputs& inputs);
    static Tint tint(const Inputs& inputs);
    static QString summaryText(const Inputs& inputs);
    // The link picker's inputs: the suggestion only without a link.
    static TrainingLinkPickerModel::Inputs pickerInputs(const Inputs& inputs);
    // The link picker's model over those inputs.
    static std::unique_ptr<TrainingLinkPickerModel> makePicker(const Inputs& inputs);
};

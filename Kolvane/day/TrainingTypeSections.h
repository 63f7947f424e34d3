#pragma once

#include "day/TrainingTypeItem.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// The grouping the training-type lists show (the choice list and the link
// picker): types grouped by their category exactly as stored (letter case
// counts), in the order given inside a group; groups in the locale's
// case-insensitive order, with the types without a category (and a category
// literally named like that group) under "Other", last.
class TrainingTypeSections {
    Q_DECLARE_TR_FUNCTIONS(TrainingTypeSections)

public:
    struct Section {
        QString category;
        QList<TrainingTypeItem> types;
        friend bool operator==(const Section&, const Section&) = default;
    };

    TrainingTypeSections() = delete;

    // The localized name of the group of types without a category.
    static QString otherLabel();
    static QList<Section> group(const QList<TrainingTypeItem>& types);
    // Whether the type's category (missing read as empty) is `category`,
    // ignoring letter case.
    static bool inCategory(const TrainingTypeItem& type, const QString& category);
};

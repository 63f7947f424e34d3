#pragma once

#include "day/TrainingTypeItem.h"
#include "day/TrainingTypeSections.h"

#include <QObject>
#include <QSet>

#include <optional>

// Which training answers one checkup field: single types, one whole
// category, or both. Edits a choice in memory; "Done" hands it back. A row
// shows checked exactly when "Done" would link it (by its own id, or through
// the chosen category, whose membership ignores letter case). GUI thread only.
class TrainingLinkPickerModel : public QObject {
    Q_OBJECT

public:
    struct Suggestion {
        QStringList typeIds;
        std::optional<QString> category;
    };
    struct Inputs {
        QList<TrainingTypeItem> types;
        QSet<QString> initialTypeIds;
        std::optional<QString> initialCategory;
        std::optional<Suggestion> suggestion;
    };
    // What "Done" returns.
    struct Link {
        QStringList typeIds; // no duplicates; order carries no meaning
        std::optional<QString> category;
    };

    explicit TrainingLinkPickerModel(Inputs inputs, QObject* parent = nullptr);

    const QList<TrainingTypeItem>& types() const { return m_inputs.types; }
    const QSet<QString>& selectedTypeIds() const { return m_selectedTypeIds; }
    const std::optional<QString>& selectedCategory() const { return m_selectedCategory; }

    // Groups in display order; the "Other" group has no whole-group row.
    QList<TrainingTypeSections::Section> groups() const;
    static bool hasWholeGroupRow(const QString& groupKey);
    bool isGroupChosen(const QString& groupKey) const;
    // Covered by the chosen category: shown checked, muted and disabled.
    bool isCovered(const TrainingTypeItem& type) const;
    bool isChecked(const TrainingTypeItem& type) const;

    // The ids of the catalogue types of `category`, ignoring letter case.
    QSet<QString> typeIdsInCategory(const QString& category) const;

    // Takes the link (or, without one, the suggestion), once.
    void seed();
    void toggleType(const QString& id);
    void toggleGroup(const QString& groupKey);
    Link confirmed() const;

signals:
    void changed();

private:
    Inputs m_inputs;
    QSet<QString> m_selectedTypeIds;
    std::optional<QString> m_selectedCategory;
    bool m_seeded = false;
};

#pragma once

#include "day/TrainingTypeItem.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QDialog;

// Which training types a custom checkup field belongs to: "Logged via
// training" with the linked types, and a button that opens a short list to
// change them. It changes nothing itself; `linkChosen` carries the chosen ids
// and the category (kept as it was).
class SheetTrainingLinkControl : public QWidget {
    Q_OBJECT

public:
    SheetTrainingLinkControl(QList<TrainingTypeItem> types, QStringList typeIds,
                             std::optional<QString> category, QWidget* parent = nullptr);

    QAbstractButton* linkButton() const { return m_button; }
    QDialog* picker() const { return m_picker; }
    // The linked types' names, or "None".
    static QString summary(const QList<TrainingTypeItem>& types, const QStringList& typeIds);

signals:
    // The picker was confirmed with these types.
    void linkChosen(const QStringList& typeIds, std::optional<QString> category);

private:
    void openPicker();

    QList<TrainingTypeItem> m_types;
    QStringList m_typeIds;
    std::optional<QString> m_category;
    QAbstractButton* m_button = nullptr;
    QDialog* m_picker = nullptr;
};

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
// change them. It changes nothing itself; `onSet` gets the chosen ids and
// the category (kept as it was).
class SheetTrainingLinkControl : public QWidget {
    Q_OBJECT

public:
    using OnSet = std::function<void(const QStringList& typeIds, std::optional<QString> category)>;

    SheetTrainingLinkControl(QList<TrainingTypeItem> types, QStringList typeIds,
                             std::optional<QString> category, OnSet onSet,
                             QWidget* parent = nullptr);

    QAbstractButton* linkButton() const { return m_button; }
    QDialog* picker() const { return m_picker; }
    // The linked types' names, or "None".
    static QString summary(const QList<TrainingTypeItem>& types, const QStringList& typeIds);

private:
    void openPicker();

    QList<TrainingTypeItem> m_types;
    QStringList m_typeIds;
    std::optional<QString> m_category;
    OnSet m_onSet;
    QAbstractButton* m_button = nullptr;
    QDialog* m_picker = nullptr;
};

#pragma once

#include "food/ManualAddSheetModel.h"

#include <QHash>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;
class PulseLabel;

// The sectioned result list of the manual-add sheet: the selected foods with
// their gram fields, the remembered foods, the eaten-history foods, and a
// progress or empty line. Rows are keyed by food id and kept from one
// keystroke to the next; only rows that came or went are made or dropped.
class ManualAddResultList : public QWidget {
    Q_OBJECT

public:
    explicit ManualAddResultList(ManualAddSheetModel* model, QWidget* parent = nullptr);

    // Brings the list in line with the model now.
    void apply();

    // For tests: the add row's button of a food, the gram field of a selected
    // food, the section titles shown.
    QWidget* addRow(const QString& foodId) const;
    QLineEdit* amountField(const QString& foodId) const;
    QStringList sectionTitles() const;
    // The closing line's text; empty when none shows.
    QString closingText() const;
    // How many row widgets were made so far (reuse shows as no growth).
    int rowsMade() const { return m_rowsMade; }

private:
    static constexpr qsizetype maxKeptRows = 400;
    QWidget* sectionTitle(const QString& title);

    ManualAddSheetModel* m_model;
    QVBoxLayout* m_layout;
    struct AddRowEntry {
        QWidget* widget = nullptr;
        quint64 shownIn = 0; // the apply that last listed it
    };
    QHash<QString, AddRowEntry> m_addRows;
    quint64 m_applyCount = 0;
    QHash<QString, QWidget*> m_selectedRows;
    QHash<QString, QWidget*> m_titles;
    QWidget* m_progress;
    PulseLabel* m_empty;
    ManualAddSheetModel::ResultList m_shown;
    int m_rowsMade = 0;
};

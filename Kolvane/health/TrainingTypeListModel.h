#pragma once

#include "day/TrainingTypeItem.h"
#include "platform/OwnedTask.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class APIClient;
class Clock;
class ManageTrainingTypesModel;

// The training-type list's own work: adding a type by name without leaving
// the list, and opening the catalogue screen. The list's ticks stay with its
// host. GUI thread only.
class TrainingTypeListModel : public QObject {
    Q_OBJECT

public:
    // `clock` is required.
    TrainingTypeListModel(APIClient* api, const Clock* clock,
                          std::optional<QString> restrictToCategory, QObject* parent = nullptr);
    // The time the rows' last-logged labels count from.
    QDateTime now() const;

    const std::optional<QString>& restrictToCategory() const { return m_restrictToCategory; }
    bool adding() const { return m_adding; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    // The name as it is sent: trimmed of white space at both ends.
    static QString trimmedName(const QString& text);

    // Adds a type named `text` (trimmed) in the list's category. A blank
    // name, or a name while an add runs, does nothing. On success `added`
    // carries the server's record; on failure `errorText` says why.
    OwnedTask add(QString text);

    // The catalogue screen the list pushes: its own store, no spreadsheet
    // lines, changes not reported back.
    ManageTrainingTypesModel* makeManageModel(QObject* parent) const;

signals:
    void changed();
    void added(const TrainingTypeItem& type);

private:
    APIClient* m_api;
    const Clock* m_clock;
    std::optional<QString> m_restrictToCategory;
    bool m_adding = false;
    std::optional<QString> m_errorText;
};

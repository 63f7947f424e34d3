#pragma once

#include "day/DayPendingTargetSuggestion.h"
#include "platform/OwnedTask.h"

#include <QObject>

#include <functional>
#include <optional>

class APIClient;

// New macro targets read from the coach's spreadsheet, confirmed or rejected
// by the user. One request at a time; after a success `onResolved` runs (the
// day reloads and the suggestion goes), after a failure the error shows in
// the user's words and either button can be tapped again.
class TargetSuggestionCardModel : public QObject {
    Q_OBJECT

public:
    struct Fields {
        QString suggestionLine;
        QString dateLine;
        QString replaceNotice;
        bool busy = false;
        std::optional<QString> errorText;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    TargetSuggestionCardModel(APIClient* api, DayPendingTargetSuggestion suggestion,
                              QObject* parent = nullptr);

    // Whole numbers, halves away from zero, no grouping.
    static QString whole(double value);
    // "07.03.2025" from "2025-03-07"; any other key as it is.
    static QString dayMonthYear(const QString& dayKey);
    static Fields derive(const DayPendingTargetSuggestion& suggestion, bool busy,
                         const std::optional<QString>& errorText);

    Fields fields() const { return derive(m_suggestion, m_busy, m_errorText); }
    const DayPendingTargetSuggestion& suggestion() const { return m_suggestion; }
    void setOnResolved(std::function<void()> onResolved) { m_onResolved = std::move(onResolved); }

    OwnedTask confirm();
    OwnedTask reject();

signals:
    void changed();

private:
    OwnedTask answer(bool confirm);

    APIClient* m_api;
    DayPendingTargetSuggestion m_suggestion;
    std::function<void()> m_onResolved;
    bool m_busy = false;
    std::optional<QString> m_errorText;
};

#pragma once

#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class APIClient;
class Clock;
class DayStateStore;

// The macro targets editor: grams of protein, carbohydrate and fat typed as
// text, the calories that follow from them (4, 4 and 9 kcal per gram), and
// one save with POST "/api/tools/set-macro-targets" for the day the targets
// take effect. The texts are the only record of what was typed: every
// number is parsed from them afresh. A save finishes (and runs `onSaved`)
// even when the sheet has gone.
class EditTargetsModel : public QObject {
    Q_OBJECT

public:
    enum class Field {
        protein,
        carbs,
        fat
    };

    Q_ENUM(Field)

    static constexpr double maxGrams = 1000;

    // The grams a field's text stands for: a decimal comma taken as a
    // point, spaces and tabs around it ignored, the whole rest one C-locale
    // number from 0 to `max` inclusive; nothing otherwise.
    static std::optional<double> parseGrams(const QString& text, double max = maxGrams);

    EditTargetsModel(DayStateStore* dayState, APIClient* api, const Clock* clock, QString date,
                     std::function<void()> onSaved, QObject* parent = nullptr);

    const QString& date() const { return m_date; }
    QString text(Field field) const;
    void setText(Field field, const QString& text);
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    // The calories of three valid fields, halves rounded away from zero.
    std::optional<qint64> computedKcal() const;
    // Three valid fields that are not all zero.
    bool canSave() const;
    // "Applies to TOMORROW" for a day other than today; empty for today.
    QString dayLine() const;

    // The sheet came on screen: the day's targets as whole grams where it has
    // them (a value that is no finite number, or too large, leaves its field
    // empty), then the protein field asks for focus.
    void prefill();
    OwnedTask save();

signals:
    void changed();
    void focusRequested(EditTargetsModel::Field field);
    void dismissRequested();

private:
    QString& textOf(Field field);

    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    const Clock* m_clock;
    QString m_date;
    std::function<void()> m_onSaved;
    QString m_protein;
    QString m_carbs;
    QString m_fat;
    bool m_busy = false;
    std::optional<QString> m_errorText;
};

#pragma once

#include "platform/OwnedTask.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class APIClient;
class Clock;
class DayStateStore;
class HealthWeightSyncStore;

// The quick weight log: one weight typed by hand, in kilograms, logged to the
// day the app shows. Holds the field's text and prompt, the save in flight
// and its error line; asks its view to close after a save or a scale
// weigh-in. One per presentation.
class WeightQuickLogModel : public QObject {
    Q_OBJECT

public:
    static constexpr double minKg = 30;
    static constexpr double maxKg = 200;

    // `date` is the day key the weight is logged to; `onSaved` runs after a
    // save and after a scale weigh-in (the presenter reloads the day).
    WeightQuickLogModel(APIClient* api, const Clock* clock, DayStateStore* dayState, QString date,
                        std::function<void()> onSaved, QObject* parent = nullptr);

    // Each saved weigh-in is also handed to the device's health data (none:
    // not handed on).
    void setHealthSync(HealthWeightSyncStore* sync) { m_healthSync = sync; }

    // The weight `text` stands for, rounded to 0.1 kg: a decimal comma or
    // point, blanks and tabs around it, the whole rest read as one C-locale
    // number (sign and exponent allowed), within 30-200 kg before rounding.
    static std::optional<double> parseKg(const QString& text);
    // The text is not blank and does not read as a weight.
    static bool showsRangeHint(const QString& text);
    static QString rangeText();

    const QString& date() const { return m_date; }
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    std::optional<double> parsedKg() const { return parseKg(m_text); }
    bool showsRangeHint() const { return showsRangeHint(m_text); }
    // The field's prompt: the last known weight, else "0.0".
    QString placeholder() const { return m_placeholder.value_or(QStringLiteral("0.0")); }
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool canSave() const { return !m_busy && parsedKg().has_value(); }
    // "Logs to YESTERDAY" for a day other than today; empty for today.
    QString dayLine() const;

    // Fills the field with the shown day's weigh-in, or makes the last known
    // weight the prompt; then asks for the field's focus.
    void prefill();
    // Logs the weight; on success runs `onSaved` and asks to close.
    OwnedTask save();
    // A weigh-in the scale flow already logged: shown, then the sheet ends.
    void applyScaleWeight(double kg);

signals:
    void changed();
    void focusRequested();
    void dismissRequested();

private:
    void setBusy(bool busy);

    APIClient* m_api;
    const Clock* m_clock;
    DayStateStore* m_dayState;
    QString m_date;
    std::function<void()> m_onSaved;
    HealthWeightSyncStore* m_healthSync = nullptr;
    QString m_text;
    std::optional<QString> m_placeholder;
    bool m_busy = false;
    std::optional<QString> m_errorText;
};

/*
 * Turns a pending target suggestion into the card's texts and sends the user's answer to it.
 * fields() recomputes the lines through derive() from the suggestion, m_busy and m_errorText, so a
 * view has to read it again on changed(). confirm() and reject() share answer(), where they differ
 * only in the request sent and the name logged.
 */
#include "day/TargetSuggestionCardModel.h"

#include "day/TargetSuggestionEndpoints.h"
#include "net/APIClient.h"
#include "platform/ErrorDescription.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcTargetSuggestion, "com.kolvane.app.TargetSuggestionCard")

TargetSuggestionCardModel::TargetSuggestionCardModel(APIClient* api,
                                                     DayPendingTargetSuggestion suggestion,
                                                     QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_suggestion(std::move(suggestion)) {}

QString TargetSuggestionCardModel::whole(double value) {
    const double rounded = DayPendingTargetSuggestion::shown(value);
    // A qint64 ends near 9.22e18 and casting a double beyond it is undefined, so the limit sits
    // just below; NaN, infinities and larger figures show as a dash.
    if (!std::isfinite(rounded) || rounded >= 9.2e18 || rounded <= -9.2e18)
        return QStringLiteral("\u2014");
    return QString::number(static_cast<qint64>(rounded));
}

QString TargetSuggestionCardModel::dayMonthYear(const QString& dayKey) {
    const QStringList pieces = dayKey.split(u'-', Qt::SkipEmptyParts);
    // Pieces are counted, not checked: "2025-03" comes back unchanged, while "a-b-c" becomes
    // "c.b.a".
    if (pieces.size() != 3)
        return dayKey;
    return pieces.at(2) + u'.' + pieces.at(1) + u'.' + pieces.at(0);
}

TargetSuggestionCardModel::Fields
TargetSuggestionCardModel::derive(const DayPendingTargetSuggestion& s, bool busy,
                                  const std::optional<QString>& errorText) {
    Fields fields;
    fields.suggestionLine =
        tr("Spreadsheet targets: P %1g \u00b7 C %2g \u00b7 F %3g (%4 kcal)")
            .arg(whole(s.proteinG), whole(s.carbsG), whole(s.fatG), whole(s.kcal));
    fields.dateLine = tr("Set on %1").arg(dayMonthYear(s.setOnDate));
    if (!s.currentTargets)
        fields.replaceNotice = tr("You have no targets set right now.");
    else
        fields.replaceNotice =
            tr("This will replace your current P%1 \u00b7 C%2 \u00b7 F%3.")
                .arg(whole(s.currentTargets->proteinG), whole(s.currentTargets->carbsG),
                     whole(s.currentTargets->fatG));
    fields.busy = busy;
    fields.errorText = errorText;
    return fields;
}

OwnedTask TargetSuggestionCardModel::confirm() {
    return answer(true);
}

OwnedTask TargetSuggestionCardModel::reject() {
    return answer(false);
}

OwnedTask TargetSuggestionCardModel::answer(bool confirm) {
    // m_busy is set before the first suspension, so a second confirm or reject during a request
    // returns here and sends nothing.
    if (m_busy)
        co_return;
    m_busy = true;
    m_errorText.reset();
    emit changed();
    try {
        if (confirm)
            co_await m_api->request(Endpoints::confirmTargetSuggestion(m_suggestion));
        else
            co_await m_api->request(Endpoints::rejectTargetSuggestion(m_suggestion.suggestionKey));
    } catch (const std::exception& error) {
        qCWarning(lcTargetSuggestion, "%s failed: %s", confirm ? "confirm" : "reject",
                  qUtf8Printable(describe(error)));
        // The user's words, never the backend's raw answer.
        const auto* api = dynamic_cast<const APIError*>(&error);
        m_errorText = api ? api->errorDescription() : tr("Couldn't reach Kolvane. Try again.");
        m_busy = false;
        emit changed();
        co_return;
    }
    // m_busy still holds during the callback, so an answer started from it is dropped; the model
    // accepts answers again just before the changed() below.
    if (m_onResolved)
        m_onResolved();
    m_busy = false;
    emit changed();
}

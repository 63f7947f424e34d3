#pragma once

#include "DayRules.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace localbackend {

class BackendStore;
class DayService;
class TargetService;

// The coach spreadsheet, played on this machine: a Google consent page on
// loopback (Allow and Deny come back to the app on a "kolvane://google"
// link), a Drive listing of three seeded spreadsheets behind short-lived
// tokens, the page of a spreadsheet, and the link itself (the chosen file,
// the analysed layout, activation, sync now, removal) with the target
// suggestion that activation leaves on today.
class SheetService {
public:
    // `runLink`, when set, hands a callback link to the app (as the desktop's
    // kolvane: handler would).
    SheetService(BackendStore& store, DayService& days, TargetService& targets,
                 std::function<void(const QString&)> runLink);

    // {url}: the consent page of a new attempt, on `origin`.
    // `appState` is the app's own state for this attempt: the callback link
    // carries it back, as an OAuth provider carries back its client's state.
    QJsonObject prepare(const QString& userId, const QString& origin, const QString& appState);
    // The consent page of a pending attempt; throws 404 for any other state.
    QString consentPage(const QString& state);
    // Ends the attempt and gives the link the browser is sent to.
    QString answerConsent(const QString& state, bool allow);

    QJsonObject status(const QString& userId);
    // {accessToken} while Google is connected, else {status: "not_connected"}.
    QJsonObject token(const QString& userId);
    // Drive's files list for `q`; throws 401 without a live token.
    QJsonObject driveFiles(const QString& authorization, const QString& q, int pageSize);
    QString spreadsheetPage(const QString& id);
    void confirmFile(const QString& userId, const QJsonObject& body);

    QJsonObject analyze(const QString& userId, const QJsonObject& body);
    void confirmMapping(const QString& userId, const QJsonObject& body);
    QJsonObject sync(const QString& userId);
    void disconnect(const QString& userId);

    // The day state's parts: "sheetSync" (none while the user never linked
    // Google) and today's "pendingTargetSuggestion".
    std::optional<QJsonObject> sheetSync(const QString& userId);
    std::optional<QJsonObject> pendingSuggestion(const QString& userId, const QString& date);
    void confirmSuggestion(const QString& userId, const QJsonObject& body);
    void rejectSuggestion(const QString& userId, const QJsonObject& body);

private:
    struct Link;
    std::optional<Link> linkOf(const QString& userId);
    void saveLink(const QString& userId, const Link& link);
    // Whether `targets` are those in force on `date` (the defaults while the
    // user has set none), to the precision the day reports them.
    bool inForce(const QString& userId, const QString& date, const dayrules::Macros& targets);

    BackendStore& m_store;
    DayService& m_days;
    TargetService& m_targets;
    std::function<void(const QString&)> m_runLink;
};

} // namespace localbackend

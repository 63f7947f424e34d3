/*
 * Reduces server codes and thrown exceptions to the few errors the user can be shown, and gives
 * each its banner text, action title and log form. The flow gets here by two routes:
 * `fromServerCode` for an error inside a decoded envelope, and `from` for an exception.
 */
#include "food/EstimateError.h"

#include "net/APIError.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text) {
    // All texts share the "EstimateError" context, the same one `message` uses for its lookup.
    return QCoreApplication::translate("EstimateError", text);
}

} // namespace

EstimateError EstimateError::fromServerCode(const QString& code) {
    if (code == QLatin1String("no_targets_set"))
        return noTargets();
    if (code == QLatin1String("invalid_input"))
        return invalidInput();
    if (code == QLatin1String("analysis_failed"))
        return analysisFailed();
    // An unknown code is not shown to the user; it becomes the general text.
    return generic(tr("Something went wrong. Try again."));
}

EstimateError EstimateError::from(const std::exception& error) {
    // A step that already chose its error keeps it unchanged.
    if (const auto* handled = dynamic_cast<const HandledEstimateError*>(&error))
        return handled->mapped();
    if (const auto* api = dynamic_cast<const APIError*>(&error)) {
        // Only status 400 is blamed on the input. Another server status, such as 500, falls
        // through to the API error's own description.
        if (api->kind() == APIError::Case::server && api->status() == 400)
            return invalidInput();
        if (api->kind() == APIError::Case::unauthorized)
            return signInRequired();
        return generic(api->errorDescription());
    }
    return fromUnknown();
}

EstimateError EstimateError::fromUnknown() {
    return generic(tr("Something went wrong. Try again."));
}

QString EstimateError::message() const {
    switch (m_kind) {
    case Case::generic:
        // A carried text is looked up as a key; without a translation it
        // stands as it is.
        return QCoreApplication::translate("EstimateError", m_message.toUtf8().constData());
    case Case::invalidInput:
        return tr("Something looked off. Adjust the values and try again.");
    case Case::analysisFailed:
        return tr("We could not read that. Try a clearer photo or a short description, or enter "
                  "it manually.");
    case Case::noTargets:
        return tr("Set your macro targets first, then add an estimate.");
    case Case::signInRequired:
        return tr("Your session expired. Sign in to continue.");
    }
    // The switch has no default, so a compiler can warn when a new case lacks a message.
    return {};
}

std::optional<QString> EstimateError::actionTitle() const {
    if (m_kind == Case::noTargets)
        return tr("Close and set targets");
    if (m_kind == Case::signInRequired)
        return tr("Close");
    return std::nullopt;
}

// These names stay untranslated, so logs read the same in every language.
QString EstimateError::description() const {
    switch (m_kind) {
    case Case::generic:
        return QStringLiteral("generic(%1)").arg(m_message);
    case Case::invalidInput:
        return QStringLiteral("invalidInput");
    case Case::analysisFailed:
        return QStringLiteral("analysisFailed");
    case Case::noTargets:
        return QStringLiteral("noTargets");
    case Case::signInRequired:
        return QStringLiteral("signInRequired");
    }
    return {};
}

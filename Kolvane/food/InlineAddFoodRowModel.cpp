/*
 * Runs at most one add request at a time as a coroutine and turns its outcome into state that
 * listeners re-read on changed(). m_failed is both the error flag and the payload for a retry: it
 * is non-empty only after a failed add, and submit empties it before sending. retry feeds that
 * list back through submit.
 */
#include "food/InlineAddFoodRowModel.h"

#include "net/APIClient.h"
#include "net/LogRedaction.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(inlineAddLog, "com.kolvane.app.InlineAddFoodRow")

} // namespace

InlineAddFoodRowModel::InlineAddFoodRowModel(APIClient* api, QString date, QString mealType,
                                             QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_date(std::move(date))
    , m_mealType(std::move(mealType)) {}

std::optional<QString> InlineAddFoodRowModel::errorText() const {
    if (m_failed.isEmpty() || m_busy)
        return std::nullopt;
    return addFailed;
}

void InlineAddFoodRowModel::sheetOpened() {
    if (m_failed.isEmpty())
        return;
    m_failed.clear();
    emit changed();
}

OwnedTask InlineAddFoodRowModel::submit(QList<AddMealEntryInput> entries,
                                        std::function<void()> onCommitted) {
    if (entries.isEmpty() || m_busy)
        co_return;
    m_busy = true;
    m_failed.clear();
    emit changed();
    bool added = false;
    try {
        // Thrown inside the try so that a missing client ends like a failed request, with the
        // entries kept.
        if (!m_api)
            throw APIError::transport(QStringLiteral("no backend client"));
        const auto envelope = co_await m_api->request(Endpoints::addMealEntries(entries, m_date));
        added = !envelope.error;
        if (envelope.error)
            qCInfo(inlineAddLog) << "add refused:" << LogRedaction::text(*envelope.error);
    } catch (const std::exception& error) {
        qCInfo(inlineAddLog) << "add failed:" << describe(error);
    }
    // Cleared before the signal and the callback, so both find the row idle and onCommitted may
    // start another add.
    m_busy = false;
    if (!added) {
        // Kept, so that the user sees the failure and can send them again.
        m_failed = std::move(entries);
        emit changed();
        co_return;
    }
    Haptics::impact(HapticImpactStyle::light);
    emit changed();
    if (onCommitted)
        onCommitted();
}

OwnedTask InlineAddFoodRowModel::retry(std::function<void()> onCommitted) {
    // The list is passed by value, so the copy survives submit clearing m_failed.
    return submit(m_failed, std::move(onCommitted));
}

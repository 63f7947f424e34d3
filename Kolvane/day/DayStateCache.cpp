/*
 * Keeps each day as encoded JSON and decodes it anew on every read, so a caller gets its own
 * value, detached from the map.
 */
#include "day/DayStateCache.h"

#include "net/DecodingError.h"
#include "net/JsonWriter.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDayStateCache, "com.kolvane.app.LocalCache")

std::optional<DayState> InMemoryDayStateCache::dayState(const QString& dayKey) {
    const auto row = m_rows.constFind(dayKey);
    if (row == m_rows.constEnd())
        return std::nullopt;
    try {
        return JsonReader::parse(*row).read<DayState>();
    } catch (const DecodingError&) {
        // A row that does not decode counts as a miss but stays in the map.
        return std::nullopt;
    }
}

void InMemoryDayStateCache::upsertDayState(const DayState& state, const QString& dayKey) {
    try {
        // The encoding runs before the row is touched, so a throw keeps the old one.
        m_rows[dayKey] = JsonWriter::encode(state.toJson());
    } catch (const std::exception& error) {
        qCCritical(lcDayStateCache).noquote()
            << QStringLiteral("upsertDayState failed: %1").arg(describe(error));
    }
}

void InMemoryDayStateCache::absorbPlanFoods(const DayState&, const QString&) {}

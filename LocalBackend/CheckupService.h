#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace localbackend {

class BackendStore;

// Checkups: the fields a demo account's coach sheet defines (each user may
// move a field to another slot, reorder the list and link a field to
// training), the values logged per day, and the sleep hours of the daily
// metrics.
class CheckupService {
public:
    CheckupService(BackendStore& store, bool sheetFields);

    // {source, fields} for the user, with the user's slots, order and links.
    QJsonObject fieldDefs(const QString& userId);
    // {values, slots} of `date`: each logged value and each slot's count.
    QJsonObject today(const QString& userId, const QString& date, const QJsonObject& defs);
    // The slots ("morning", "evening", "both") of the fields that have an
    // answer logged on `date`: a value, or the sleep of the daily metrics. A
    // field's slot is the one `defs` (the sheet's fields instead, when the
    // settings use them) gives it; a field they do not define, or a day
    // without definitions, counts as the morning's.
    QSet<QString> answeredSlots(const QString& userId, const QString& date,
                                const QJsonObject& defs);
    // Adds both to a demo day's state, in place of the default definitions
    // unless the settings keep those.
    void decorate(const QString& userId, const QString& date, QJsonObject& state);

    // {localDate, checkins: [{fieldKey, value}]} -> {ok, localDate}; an empty
    // value clears the logged one.
    QJsonObject logCheckup(const QString& userId, const QJsonObject& body);
    // {sleepH, localDate} -> {ok, localDate, sleepH}.
    QJsonObject logDailyMetrics(const QString& userId, const QJsonObject& body);
    // {fields: [{fieldKey, slot, sortOrder}]} -> {}.
    void saveFieldConfig(const QString& userId, const QJsonObject& body);
    // {fieldKey, trainingTypeIds, trainingCategory?} -> {}; no ids and no
    // category remove the link.
    void saveTrainingLink(const QString& userId, const QJsonObject& body);

private:
    BackendStore& m_store;
    bool m_sheetFields;
};

} // namespace localbackend

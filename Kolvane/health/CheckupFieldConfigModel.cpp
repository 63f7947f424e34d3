/*
 * Edits the order and slots of the day's checkup fields on a local copy and writes them back.
 * appear() fills m_draft and m_seed with the same list; move() and setSlot() change only m_draft,
 * and saveFields() goes ahead only while the two differ, then makes the draft the new seed.
 * saveTrainingLink() writes a link into both lists and sends it by itself. After either kind of
 * save succeeds, the day is reloaded and the owner's callback runs.
 */
#include "health/CheckupFieldConfigModel.h"

#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "day/ListMove.h"
#include "day/TrainingEndpoints.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/CheckupEndpoints.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcFieldConfig, "com.kolvane.app.CheckupFieldConfig")
}

CheckupFieldConfigModel::CheckupFieldConfigModel(APIClient* api, const Clock* clock,
                                                 DayStateStore* dayState,
                                                 std::function<void()> onSaved,
                                                 std::function<void()> dismiss, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_dayState(dayState)
    , m_onSaved(std::move(onSaved))
    , m_dismiss(std::move(dismiss)) {
    Q_ASSERT(m_clock);
}

void CheckupFieldConfigModel::appear() {
    loadTrainingTypesIfNeeded();
    // Before the day's state has arrived nothing is marked as seeded, so a later call can still
    // take the copy. Once taken, it is not refreshed, which keeps the user's edits.
    if (m_seeded || !m_dayState || !m_dayState->state())
        return;
    m_seeded = true;
    const auto& defs = m_dayState->state()->checkupFieldDefs;
    if (!defs)
        return;
    for (const DayCheckupField& field : defs->fields) {
        Draft draft{field.key,
                    field.label,
                    field.required,
                    DayCheckupSlot::morning,
                    {},
                    {},
                    field.trainingLinkSuggestion};
        // Exact spelling only: anything else is the morning.
        if (field.slot == QStringLiteral("evening"))
            draft.slot = DayCheckupSlot::evening;
        else if (field.slot == QStringLiteral("both"))
            draft.slot = DayCheckupSlot::both;
        if (field.trainingLink) {
            draft.trainingTypeIds = field.trainingLink->typeIds;
            draft.trainingCategory = field.trainingLink->category;
        }
        m_draft.append(draft);
    }
    m_seed = m_draft;
    emit draftChanged();
    emit stateChanged();
}

bool CheckupFieldConfigModel::fromSheet() const {
    return m_dayState && m_dayState->state() && m_dayState->state()->checkupFieldDefs &&
           m_dayState->state()->checkupFieldDefs->source == DayCheckupFieldSource::sheet;
}

QList<TrainingTypeItem> CheckupFieldConfigModel::rowTrainingTypes() const {
    return fromSheet() ? m_trainingTypes : QList<TrainingTypeItem>();
}

OwnedTask CheckupFieldConfigModel::loadTrainingTypesIfNeeded() {
    // One request at a time: an editor shown twice quickly asks once.
    if (!fromSheet() || !m_trainingTypes.isEmpty() || m_loadingTypes)
        co_return;
    m_loadingTypes = true;
    try {
        const auto envelope = co_await m_api->request(Endpoints::listTrainingTypes());
        if (!envelope.error) {
            m_trainingTypes = envelope.value ? envelope.value->types : QList<TrainingTypeItem>();
            emit trainingTypesChanged();
        }
    } catch (const std::exception& error) {
        qCInfo(lcFieldConfig) << "Listing training types failed:" << describe(error);
    }
    // Reached after a failed request too, because the catch block swallows the exception. While
    // the list is still empty, the next appear() can ask again.
    m_loadingTypes = false;
}

void CheckupFieldConfigModel::reloadDay() {
    if (m_dayState)
        m_dayState->load(m_dayState->loadedDate().value_or(DayKey::fromInstant(m_clock->now())));
}

// Swapping rows A and B differs at index 0 although the same fields are there; moving them back
// makes the draft unchanged again. Labels and training links are not compared.
bool CheckupFieldConfigModel::hasChanges() const {
    if (m_draft.size() != m_seed.size())
        return true;
    for (qsizetype i = 0; i < m_draft.size(); ++i) {
        if (m_draft[i].key != m_seed[i].key || m_draft[i].slot != m_seed[i].slot)
            return true;
    }
    return false;
}

void CheckupFieldConfigModel::move(const QList<int>& offsets, int destination) {
    m_draft = ListMove::moved(m_draft, offsets, destination);
    emit draftChanged();
    emit stateChanged();
}

void CheckupFieldConfigModel::setSlot(int row, DayCheckupSlot slot) {
    if (row < 0 || row >= m_draft.size() || m_draft[row].slot == slot)
        return;
    m_draft[row].slot = slot;
    emit draftChanged();
    emit stateChanged();
}

OwnedTask CheckupFieldConfigModel::saveFields() {
    if (m_busy || !hasChanges())
        co_return;
    m_busy = true;
    m_errorText.reset();
    emit stateChanged();
    // Each row goes out with its index in the draft, so the third row carries 2 and the request
    // describes the whole order, not just the rows that moved.
    QList<CheckupFieldConfigInput> fields;
    for (qsizetype i = 0; i < m_draft.size(); ++i)
        fields.append({m_draft[i].key, toString(m_draft[i].slot), qint64(i)});
    try {
        co_await m_api->request(Endpoints::checkupFieldConfig(fields));
    } catch (const APIError& error) {
        m_errorText = error.kind() == APIError::Case::server && error.status() == 400
                          ? tr("Could not save those fields. Please try again.")
                          : tr("Could not save. Check your connection and try again.");
    } catch (const std::exception&) {
        m_errorText = tr("Could not save. Check your connection and try again.");
    }
    // The message doubles as the outcome: it was cleared before the request, and both catch blocks
    // set it.
    if (!m_errorText) {
        Haptics::impact(HapticImpactStyle::light);
        reloadDay();
        // Without this hasChanges() would stay true after the save, and the same fields could be
        // sent again.
        m_seed = m_draft;
        if (m_onSaved)
            m_onSaved();
        if (m_dismiss)
            m_dismiss();
    }
    m_busy = false;
    emit stateChanged();
    if (!m_errorText)
        emit fieldsSaved();
}

OwnedTask CheckupFieldConfigModel::saveTrainingLink(QString key, QStringList typeIds,
                                                    std::optional<QString> category) {
    // After a move the two lists can differ in order, so each is searched by key. The break leaves
    // only the inner loop, and the other list is still updated.
    for (QList<Draft>* list : {&m_draft, &m_seed}) {
        for (Draft& draft : *list) {
            if (draft.key == key) {
                draft.trainingTypeIds = typeIds;
                draft.trainingCategory = category;
                break;
            }
        }
    }
    m_errorText.reset();
    emit draftChanged();
    emit stateChanged();
    try {
        // The loop above copied from the parameters; here they are moved from, so nothing may read
        // them after this point.
        const CheckupFieldTrainingLinkBody body{std::move(key), std::move(typeIds),
                                                std::move(category)};
        co_await m_api->request(Endpoints::checkupFieldTrainingLink(body));
    } catch (const std::exception& error) {
        qCInfo(lcFieldConfig) << "Saving a training link failed:" << describe(error);
        m_errorText = tr("Could not update the training link. Please try again.");
        emit stateChanged();
        co_return;
    }
    Haptics::impact(HapticImpactStyle::light);
    reloadDay();
    if (m_onSaved)
        m_onSaved();
}

#include "day/AddToMyDayModel.h"

#include "day/DayStructureStore.h"
#include "day/SlotCardChrome.h"
#include "day/SlotTimeText.h"
#include "day/TrainingTypesStore.h"
#include "platform/Haptics.h"

#include <QSet>

std::unique_ptr<AddToMyDayModel>
AddToMyDayModel::make(APIClient* api, DayStructureStore* store, std::function<void()> onAdded,
                      std::function<void(const ProposedSlot&)> onAddDraft) {
    auto* types = new TrainingTypesStore(api);
    auto model =
        std::make_unique<AddToMyDayModel>(store, std::move(onAdded), std::move(onAddDraft), types);
    types->setParent(model.get());
    return model;
}

AddToMyDayModel::AddToMyDayModel(DayStructureStore* store, std::function<void()> onAdded,
                                 std::function<void(const ProposedSlot&)> onAddDraft,
                                 TrainingTypesStore* trainingTypes, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_onAdded(std::move(onAdded))
    , m_onAddDraft(std::move(onAddDraft))
    , m_trainingTypes(trainingTypes) {
    if (m_trainingTypes)
        connect(m_trainingTypes, &TrainingTypesStore::changed, this, &AddToMyDayModel::changed);
}

const QStringList& AddToMyDayModel::mealNameSuggestions() {
    static const QStringList names{QStringLiteral("Breakfast"), QStringLiteral("Lunch"),
                                   QStringLiteral("Dinner"), QStringLiteral("Snack")};
    return names;
}

const QStringList& AddToMyDayModel::checkupNameSuggestions() {
    static const QStringList names{QStringLiteral("Morning checkup"),
                                   QStringLiteral("Evening checkup")};
    return names;
}

const QStringList& AddToMyDayModel::trainingNameSuggestions() {
    static const QStringList names{QStringLiteral("Run"),    QStringLiteral("Strength"),
                                   QStringLiteral("Cardio"), QStringLiteral("Abs"),
                                   QStringLiteral("Class"),  QStringLiteral("Mobility"),
                                   QStringLiteral("Swim")};
    return names;
}

QStringList AddToMyDayModel::dedupedSuggestions(const QStringList& names) {
    QSet<QString> seen;
    QStringList kept;
    for (const QString& name : names) {
        const QString key = name.trimmed().toLower();
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(name);
    }
    return kept;
}

QString AddToMyDayModel::hourMinuteString(const QTime& time) {
    return SlotTimeText::hourMinuteString(time);
}

void AddToMyDayModel::setType(const QString& type) {
    if (type == m_type)
        return;
    m_type = type;
    emit changed();
}

void AddToMyDayModel::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
}

void AddToMyDayModel::setSetTime(bool on) {
    if (on == m_setTime)
        return;
    m_setTime = on;
    emit changed();
}

void AddToMyDayModel::setUsualTime(const QTime& time) {
    if (time == m_time)
        return;
    m_time = time;
    emit changed();
}

QStringList AddToMyDayModel::nameSuggestions() const {
    if (m_type == QLatin1String("training")) {
        QStringList names;
        if (m_trainingTypes) {
            for (const TrainingTypeItem& item : m_trainingTypes->types())
                names.append(item.name);
        }
        names.append(trainingNameSuggestions());
        return dedupedSuggestions(names);
    }
    if (m_type == QLatin1String("checkup"))
        return checkupNameSuggestions();
    return mealNameSuggestions();
}

bool AddToMyDayModel::canAdd() const {
    return !m_name.trimmed().isEmpty();
}

void AddToMyDayModel::appeared() {
    if (m_trainingTypes && !m_trainingTypes->didLoad() && !m_trainingTypes->isLoading())
        m_trainingTypes->load();
}

OwnedTask AddToMyDayModel::add() {
    if (!canAdd() || m_busy)
        co_return;
    const QString name = m_name.trimmed();
    const std::optional<QString> usualTime =
        m_setTime ? std::optional<QString>(hourMinuteString(m_time)) : std::nullopt;
    if (m_onAddDraft) {
        m_onAddDraft(ProposedSlot::make(m_type, name, usualTime));
        Haptics::impact(HapticImpactStyle::light);
        emit dismissRequested();
        co_return;
    }
    if (!m_store)
        co_return;
    m_busy = true;
    emit changed();
    const QString type = m_type;
    const std::optional<QString> mealType =
        type == QLatin1String("meal") ? SlotCardChrome::canonicalMealType(name) : std::nullopt;
    DayStructureStore* store = m_store;
    const DayStructureStore::Mutation operation = [store, type, name, usualTime, mealType] {
        return store->addSlot(type, name, usualTime, mealType);
    };
    co_await QCoro::Task<>(store->runMutation(operation));
    const bool saved = m_store && !m_store->errorText();
    if (saved) {
        Haptics::impact(HapticImpactStyle::light);
        if (m_onAdded)
            m_onAdded();
    }
    m_busy = false;
    emit changed();
    if (saved)
        emit dismissRequested();
}

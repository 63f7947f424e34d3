/*
 * Holds one screen's copy of the training-type catalogue and keeps it in step with the backend.
 * load() fetches and sorts the types, and mutate() runs a change through runMutation(), which
 * reloads the catalogue before it reports success. Network failures and refused changes end up as
 * display text in the shared error field. Listeners hear of new state through the single changed()
 * signal, and a counter decides which of several overlapping loads may write its result.
 */
#include "day/TrainingTypesStore.h"

#include "net/APIClient.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcTraining, "com.kolvane.app.TrainingTypesStore")

qint64 orderOf(const TrainingTypeItem& type) {
    return type.sortOrder.value_or(0);
}

bool hasCategory(const TrainingTypeItem& type) {
    return type.category && !type.category->isEmpty();
}
} // namespace

TrainingTypesStore::TrainingTypesStore(APIClient* api, QObject* parent)
    : QObject(parent)
    , m_api(api) {}

void TrainingTypesStore::setOnChanged(std::function<void()> onChanged) {
    // An empty function becomes a no-op, so runMutation() can call the callback without a check.
    m_onChanged = onChanged ? std::move(onChanged) : [] {};
    emit changed();
}

QString TrainingTypesStore::otherLabel() {
    static const QString label = tr("Other");
    return label;
}

QString TrainingTypesStore::errorText() {
    return tr("Could not load. Check your connection and try again.");
}

QString TrainingTypesStore::saveErrorText() {
    return tr("Could not save. Check your connection and try again.");
}

QString TrainingTypesStore::refusalText(const QString& refusal) {
    // The backend's wording picks the message here. The match is case-sensitive, so rewording that
    // phrase falls through to the general text.
    if (refusal.contains(QStringLiteral("already exists")))
        return tr("A training type with that name already exists.");
    return tr("Could not save. Please try again.");
}

QList<TrainingTypeItem> TrainingTypesStore::sorted(QList<TrainingTypeItem> types) {
    std::stable_sort(types.begin(), types.end(),
                     [](const TrainingTypeItem& a, const TrainingTypeItem& b) {
                         return orderOf(a) < orderOf(b);
                     });
    return types;
}

QStringList TrainingTypesStore::derivedCategories(const QList<TrainingTypeItem>& types) {
    QStringList names;
    for (const TrainingTypeItem& type : types) {
        if (hasCategory(type) && !names.contains(*type.category))
            names.append(*type.category);
    }
    // Plain comparison ignores the locale: "Zumba" comes before "abs".
    std::sort(names.begin(), names.end());
    return names;
}

QList<TrainingTypesStore::Section> TrainingTypesStore::grouped() const {
    const QString other = otherLabel();
    QStringList seen; // group names in first-seen order
    QHash<QString, QList<TrainingTypeItem>> groups;
    for (const TrainingTypeItem& type : m_types) {
        const QString key = hasCategory(type) ? *type.category : other;
        if (!groups.contains(key))
            seen.append(key);
        groups[key].append(type);
    }
    // The order is built in three steps: listed categories that have types, the remaining
    // categories as first seen, then "Other". With categories B, A and types in C, A and none, the
    // result is A, C, Other; B has no types and is left out.
    QStringList order;
    for (const QString& name : m_categories) {
        // A category listed twice by the backend must still give one group.
        if (name != other && groups.contains(name) && !order.contains(name))
            order.append(name);
    }
    for (const QString& name : std::as_const(seen)) {
        if (name != other && !order.contains(name))
            order.append(name);
    }
    if (groups.contains(other))
        order.append(other);
    QList<Section> sections;
    for (const QString& name : std::as_const(order))
        sections.append({name, sorted(groups.value(name))});
    return sections;
}

void TrainingTypesStore::setLoading(bool loading) {
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit changed();
}

void TrainingTypesStore::setError(const std::optional<QString>& error) {
    if (m_error == error)
        return;
    m_error = error;
    emit changed();
}

OwnedTask TrainingTypesStore::load() {
    // Each call takes the next number. If load 1 is still waiting when load 2 starts, the counter
    // reads 2 and load 1 drops its answer below, leaving the loading flag for load 2 to clear.
    const quint64 generation = ++m_loadGeneration;
    setLoading(true);
    std::optional<ToolEnvelope<ListTrainingTypesResponse>> envelope;
    bool failed = false;
    try {
        envelope = co_await m_api->request(Endpoints::listTrainingTypes());
    } catch (const std::exception& error) {
        qCWarning(lcTraining) << "Listing training types failed:" << describe(error);
        failed = true;
    }
    // A later load owns the outcome: an older answer must not hide what it
    // brings (a type added in between, say).
    if (generation != m_loadGeneration)
        co_return;
    bool differs = false;
    if (failed) {
        differs = m_error != errorText();
        m_error = errorText();
    } else if (envelope && envelope->value) {
        QList<TrainingTypeItem> types = sorted(envelope->value->types);
        // A missing list and an empty one are treated alike: the names then come from the types
        // themselves.
        QStringList categories = envelope->value->categories.value_or(QStringList());
        if (categories.isEmpty())
            categories = derivedCategories(types);
        // The comparison has to come before the moves below, which empty the local lists.
        differs = types != m_types || categories != m_categories || m_error.has_value();
        m_types = std::move(types);
        m_categories = std::move(categories);
        m_error.reset();
    }
    differs = differs || m_isLoading || !m_didLoad;
    // The fields are set directly, not through setLoading() and setError(), so listeners get one
    // signal once the whole result is in place.
    m_isLoading = false;
    m_didLoad = true;
    if (differs)
        emit changed();
}

QCoro::Task<bool> TrainingTypesStore::mutate(Change change) {
    // runMutation() yields no value of its own, so the result comes back through this flag. Both
    // coroutines share ownership, which keeps it valid for whichever ends last.
    auto succeeded = std::make_shared<bool>(false);
    co_await QCoro::Task<>(runMutation(std::move(change), succeeded));
    co_return *succeeded;
}

OwnedTask TrainingTypesStore::runMutation(Change change, std::shared_ptr<bool> succeeded) {
    // Clears the message of an earlier failure before the new request starts.
    setError(std::nullopt);
    std::optional<QString> refusal;
    bool failed = false;
    try {
        refusal = co_await change(*m_api);
    } catch (const std::exception& error) {
        qCWarning(lcTraining) << "Changing the training types failed:" << describe(error);
        failed = true;
    }
    if (failed) {
        setError(saveErrorText());
        co_return;
    }
    if (refusal) {
        setError(refusalText(*refusal));
        co_return;
    }
    // The reload comes first so that the callback finds the new catalogue. If the reload fails,
    // load() sets the error, yet the change itself still counts as succeeded.
    co_await QCoro::Task<>(load());
    // The local copy keeps the function alive while it runs, even if it installs another one
    // through setOnChanged().
    const std::function<void()> onChanged = m_onChanged;
    *succeeded = true;
    onChanged();
}

namespace {
template <class T>
QCoro::Task<std::optional<QString>> refusalOf(APIClient& api, Endpoint<ToolEnvelope<T>> endpoint) {
    // The endpoint is taken by value and lives in the coroutine, but `api` is a reference and must
    // outlive the task. Exceptions pass through to the catch in runMutation().
    const ToolEnvelope<T> envelope = co_await api.request(std::move(endpoint));
    co_return envelope.error;
}
} // namespace

QCoro::Task<std::optional<QString>> TrainingTypesStore::postAddType(APIClient& api,
                                                                    AddTrainingTypeBody body) {
    return refusalOf(api, Endpoints::addTrainingType(body));
}

QCoro::Task<std::optional<QString>>
TrainingTypesStore::postUpdateType(APIClient& api, UpdateTrainingTypeBody body) {
    return refusalOf(api, Endpoints::updateTrainingType(body));
}

QCoro::Task<std::optional<QString>> TrainingTypesStore::postRemoveType(APIClient& api,
                                                                       QString typeId) {
    return refusalOf(api, Endpoints::removeTrainingType(typeId));
}

/*
 * Shows weigh-ins as one flat list: a row per day from today backwards, with an expanded day's
 * entries right below it. State changes go into the window length, the expanded keys, the fetched
 * entries or the selection; rebuild then derives a complete new row list, and applyItems turns the
 * difference into model signals. Day samples come from the history store's groups, while an
 * expanded day prefers its own fetched list. Deleting removes rows locally first and then reads
 * the server's state again.
 */
#include "health/WeightHistoryListModel.h"

#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "day/WeightHistoryEndpoints.h"
#include "health/WeightHealthPushModel.h"
#include "health/WeightHistoryStore.h"
#include "net/APIClient.h"
#include "net/RestMutationSignal.h"
#include "net/WeightDeletion.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/ErrorDescription.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcWeightHistory, "com.kolvane.app.WeightHistory")

WeightHistoryListModel::WeightHistoryListModel(const Services& services, WeightRange range,
                                               QObject* parent)
    : QAbstractListModel(parent)
    , m_services(services)
    , m_windowDays(weightRangeDays(range)) {
    connect(m_services.history, &WeightHistoryStore::historyChanged, this, [this] {
        // The groups come first, because buildItems reads m_groups.
        rebuildGroups();
        rebuild();
    });
    if (m_services.mutations) {
        connect(m_services.mutations, &RestMutationSignal::tickChanged, this,
                [this] { refreshHistory(); });
    }
    rebuildGroups();
    // Assigned directly: no view can be attached during construction, so no row signals are
    // needed.
    m_items = buildItems();
}

WeightHistoryListModel::~WeightHistoryListModel() = default;

int WeightHistoryListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant WeightHistoryListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item& item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case IdRole:
        return item.id;
    case KindRole:
        return int(item.kind);
    case DayKeyRole:
        return DayKey::fromDate(item.day);
    default:
        return {};
    }
}

QHash<int, QByteArray> WeightHistoryListModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},
            {IdRole, "itemId"},
            {KindRole, "kind"},
            {DayKeyRole, "dayKey"}};
}

int WeightHistoryListModel::rowOf(const QString& id) const {
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        if (m_items[row].id == id)
            return int(row);
    }
    return -1;
}

QDateTime WeightHistoryListModel::now() const {
    return m_services.clock->now();
}

QDate WeightHistoryListModel::today() const {
    return now().toLocalTime().date();
}

// A fetched list wins even when it is empty; the history groups serve until the first fetch of
// that day succeeds.
QList<DayState::WeightSample> WeightHistoryListModel::entries(const QDate& day) const {
    const QString key = DayKey::fromDate(day);
    if (auto fetched = m_dayEntries.constFind(key); fetched != m_dayEntries.cend())
        return *fetched;
    return m_groups.value(key);
}

// Newest first. Equal times compare as neither before the other, which std::stable_sort requires
// and which leaves them in the order received.
bool WeightHistoryListModel::entryOrder(const DayState::WeightSample& a,
                                        const DayState::WeightSample& b) {
    return weightSampleTime(a) > weightSampleTime(b);
}

// applyItems matches old and new rows by these ids, so they must stay the same between rebuilds. A
// sample without its own id gets one from the day key and its position, which shifts when an entry
// above it goes.
QString WeightHistoryListModel::itemId(Kind kind, const QDate& day,
                                       const DayState::WeightSample* sample, int index) {
    const QString key = DayKey::fromDate(day);
    switch (kind) {
    case Kind::day:
        return QStringLiteral("day-") + key;
    case Kind::entriesEmpty:
        return QStringLiteral("empty-") + key;
    case Kind::entry:
        if (sample && sample->id)
            return *sample->id;
        return QStringLiteral("entry-%1-%2").arg(key).arg(index);
    }
    return {};
}

// Samples whose time cannot be parsed are skipped; the result is empty when none can be read.
std::optional<QDate> WeightHistoryListModel::earliestHistoryDay() const {
    std::optional<QDate> earliest;
    for (const DayState::WeightSample& sample : m_services.history->history()) {
        const auto at = parseWeightDate(sample.loggedAt);
        if (!at)
            continue;
        const QDate day = at->toLocalTime().date();
        if (!earliest || day < *earliest)
            earliest = day;
    }
    return earliest;
}

QString WeightHistoryListModel::dayLabel(const QDate& day) const {
    const QDate current = today();
    if (day == current)
        return tr("Today");
    if (day == current.addDays(-1))
        return tr("Yesterday");
    // The year appears just when it differs from today's: on 2 January, 31 December is shown with
    // its year, while on 1 January it is "Yesterday".
    return DateText::format(day, day.year() == current.year()
                                     ? DateText::Style::weekdayDayMonth
                                     : DateText::Style::weekdayDayMonthYear);
}

std::optional<QString> WeightHistoryListModel::timeLabel(const QString& stamp) {
    const auto at = parseWeightDate(stamp);
    if (!at)
        return std::nullopt;
    // The locale's short time, without seconds where its pattern has them.
    const QLocale locale;
    QString pattern = locale.timeFormat(QLocale::ShortFormat);
    // "HH:mm:ss" becomes "HH:mm", and "h:mm:ss AP" becomes "h:mm AP".
    pattern.remove(QRegularExpression(QStringLiteral("[:.]ss")));
    return locale.toString(at->toLocalTime().time(), pattern);
}

std::optional<QString>
WeightHistoryListModel::recordedAtLabel(const DayState::WeightSample& sample) {
    if (!sample.createdAt)
        return std::nullopt;
    const auto created = parseWeightDate(*sample.createdAt);
    const auto logged = parseWeightDate(sample.loggedAt);
    // The second time is shown when creation and logging lie more than five seconds apart, in
    // either direction: 5000 ms gives no label, 5001 ms gives one.
    if (!created || !logged || std::abs(logged->msecsTo(*created)) <= 5000)
        return std::nullopt;
    return timeLabel(*sample.createdAt);
}

// A sample of 72.456 kg with 18.34 % body fat gives the weight "72.46" and the unit " kg · 18.3%
// fat". asprintf writes a decimal point whatever the locale.
WeightHistoryListModel::EntryTexts
WeightHistoryListModel::entryTexts(const DayState::WeightSample& sample) {
    EntryTexts texts;
    texts.weight = QString::asprintf("%.2f", sample.weightKg);
    texts.unit = QStringLiteral(" kg");
    if (sample.bodyFatPct)
        texts.unit +=
            QStringLiteral(" ") + QString::asprintf("\u00b7 %.1f%% fat", *sample.bodyFatPct);
    texts.times = timeLabel(sample.loggedAt).value_or(QString());
    if (const auto entered = recordedAtLabel(sample)) {
        texts.times += (texts.times.isEmpty() ? QString() : QStringLiteral(" ")) +
                       tr("\u00b7 entered ") + *entered;
    }
    return texts;
}

void WeightHistoryListModel::rebuildGroups() {
    m_groups = weightSamplesByDay(m_services.history->history());
}

QList<WeightHistoryListModel::Item> WeightHistoryListModel::buildItems() const {
    QList<Item> items;
    const QDate first = today();
    items.reserve(m_windowDays);
    for (int i = 0; i < m_windowDays; ++i) {
        const QDate day = first.addDays(-i);
        if (!day.isValid())
            continue;
        const QString key = DayKey::fromDate(day);
        Item row;
        row.kind = Kind::day;
        row.day = day;
        row.id = itemId(Kind::day, day, nullptr, 0);
        // The day row takes its sample from the history groups, even when a fetched list exists
        // for the day.
        if (auto group = m_groups.constFind(key); group != m_groups.cend() && !group->isEmpty())
            row.sample = group->first();
        row.open = m_expanded.contains(key);
        items.append(row);
        if (!row.open)
            continue;
        const QList<DayState::WeightSample> list = entries(day);
        // An expanded day without entries gets a placeholder row, so opening it still shows
        // something.
        if (list.isEmpty()) {
            Item empty;
            empty.kind = Kind::entriesEmpty;
            empty.day = day;
            empty.id = itemId(Kind::entriesEmpty, day, nullptr, 0);
            items.append(empty);
            continue;
        }
        for (int index = 0; index < list.size(); ++index) {
            Item entry;
            entry.kind = Kind::entry;
            entry.day = day;
            entry.sample = list[index];
            entry.index = index;
            entry.id = itemId(Kind::entry, day, &list[index], index);
            entry.marked = m_selectionMode;
            // The selection holds ids, so a sample without one cannot be selected.
            entry.selected = m_selectionMode && list[index].id && isSelected(*list[index].id);
            items.append(entry);
        }
    }
    return items;
}

void WeightHistoryListModel::rebuild() {
    applyItems(buildItems());
}

// Moves from the rows shown to `next` by removing, inserting and updating
// rows; only a reordering of rows that stay (or two rows sharing an id) falls
// back to a reset.
void WeightHistoryListModel::applyItems(QList<Item> next) {
    QHash<QString, qsizetype> nextRow;
    nextRow.reserve(next.size());
    for (qsizetype row = 0; row < next.size(); ++row)
        nextRow.insert(next[row].id, row);
    const auto reset = [&] {
        beginResetModel();
        m_items = std::move(next);
        endResetModel();
    };
    // Rows that share an id collapse into one key: five rows with one pair give four keys.
    // Matching by id would be ambiguous then. The lambda moves next away, so the function must
    // return right after it.
    if (nextRow.size() != next.size()) {
        reset();
        return;
    }

    // Goes from the bottom up, so a removal leaves the numbers of the rows still to be checked
    // unchanged. Neighbouring rows go in one step: with rows 2 and 3 of five gone, last is 3, row
    // stops at 1, and rows 2 to 3 are removed.
    for (qsizetype row = m_items.size() - 1; row >= 0;) {
        if (nextRow.contains(m_items[row].id)) {
            --row;
            continue;
        }
        const qsizetype last = row;
        while (row >= 0 && !nextRow.contains(m_items[row].id))
            --row;
        beginRemoveRows({}, int(row + 1), int(last));
        m_items.remove(row + 1, last - row);
        endRemoveRows();
    }

    // The rows that stay must have rising positions in next. For A, B turning into B, A, A maps to
    // 1 and B to 0, which is not above 1, so the model resets.
    qsizetype previous = -1;
    QSet<QString> shown;
    shown.reserve(m_items.size());
    for (const Item& item : std::as_const(m_items)) {
        const qsizetype at = nextRow.value(item.id);
        if (at <= previous) {
            reset();
            return;
        }
        previous = at;
        shown.insert(item.id);
    }

    // What is shown is now a subsequence of next, so a mismatch means that next[row] is new. With
    // A, D shown and A, B, C, D wanted, the mismatch at row 1 runs to end 3; B and C are inserted
    // as rows 1 to 2, and the walk goes on at D.
    for (qsizetype row = 0; row < next.size();) {
        if (row < m_items.size() && m_items[row].id == next[row].id) {
            // Equal rows send no signal, so views refresh just the rows that differ.
            if (!(m_items[row] == next[row])) {
                m_items[row] = next[row];
                emit dataChanged(index(int(row)), index(int(row)));
            }
            ++row;
            continue;
        }
        qsizetype end = row;
        while (end < next.size() && !shown.contains(next[end].id))
            ++end;
        beginInsertRows({}, int(row), int(end - 1));
        m_items.insert(row, end - row, Item{});
        std::copy(next.cbegin() + row, next.cbegin() + end, m_items.begin() + row);
        endInsertRows();
        row = end;
    }
}

void WeightHistoryListModel::appear() {
    refreshHistory();
}

// The rows are not rebuilt here; they follow when the store emits historyChanged.
OwnedTask WeightHistoryListModel::refreshHistory() {
    co_await m_services.history->refresh();
}

void WeightHistoryListModel::setRange(WeightRange range) {
    const int days = weightRangeDays(range);
    // The window does not shrink: at 90 days, a range of 30 leaves it at 90.
    if (days <= m_windowDays)
        return;
    m_windowDays = days;
    rebuild();
}

void WeightHistoryListModel::extendWindowIfNeeded(int row) {
    if (row < 0 || row >= m_items.size() || m_items[row].kind != Kind::day)
        return;
    // Today counts as the first day, so a window of 30 days ends 29 days back. Other rows do not
    // trigger growth.
    const QDate last = today().addDays(-(m_windowDays - 1));
    if (!last.isValid() || m_items[row].day != last)
        return;
    if (m_windowDays > maxWindowDays - 1)
        return;
    const std::optional<QDate> earliest = earliestHistoryDay();
    // Grows just while some weigh-in is older than the last day shown, so the list does not run on
    // into empty days.
    if (!earliest || !(last > *earliest))
        return;
    m_windowDays = std::min(m_windowDays + growthStep, maxWindowDays);
    rebuild();
}

// Opens a day, widening the window when needed, and returns its row. The result is -1 when the day
// is outside the window, as with a future day or one beyond maxWindowDays.
int WeightHistoryListModel::focus(const QDate& day) {
    const QString key = DayKey::fromDate(day);
    const qint64 back = day.daysTo(today());
    // One more than the distance, since today takes a row: a day 40 back needs 41 days. growthStep
    // adds some days beyond it.
    const qint64 need = back + 1;
    if (m_windowDays < need)
        m_windowDays = int(std::min<qint64>(need + growthStep, maxWindowDays));
    m_expanded.insert(key);
    rebuild();
    fetchDayEntries(day);
    return rowOf(QStringLiteral("day-") + key);
}

void WeightHistoryListModel::toggleDay(const QDate& day) {
    const QString key = DayKey::fromDate(day);
    // remove returns true when the day was open, which makes this the closing branch. The fetched
    // entries are kept, so reopening shows them at once while a new fetch runs.
    if (m_expanded.remove(key)) {
        rebuild();
        return;
    }
    m_expanded.insert(key);
    rebuild();
    fetchDayEntries(day);
}

OwnedTask WeightHistoryListModel::fetchDayEntries(QDate day) {
    const QString key = DayKey::fromDate(day);
    QList<DayState::WeightSample> list;
    try {
        list = co_await m_services.api->request(Endpoints::weightHistoryDay(key));
    } catch (const std::exception& error) {
        qCCritical(lcWeightHistory).noquote()
            << QStringLiteral("day weigh-in fetch failed: %1").arg(describe(error));
        // A failed fetch leaves the entries as they were, whether fetched earlier or taken from
        // the history.
        co_return;
    }
    // Sorted before it is stored, because buildItems takes the order, and the position used in
    // ids, from the list as it is.
    std::stable_sort(list.begin(), list.end(), &WeightHistoryListModel::entryOrder);
    m_dayEntries.insert(key, std::move(list));
    rebuild();
}

void WeightHistoryListModel::toggleSelected(const QString& id) {
    if (!m_selectionMode)
        return;
    // removeOne returns false for an id that is not selected, which is then appended. Deselecting
    // the last id here does not leave selection mode.
    if (!m_selected.removeOne(id))
        m_selected.append(id);
    rebuild();
    emit stateChanged();
}

void WeightHistoryListModel::beginSelection(const QString& id) {
    m_selectionMode = true;
    // Also works during a running selection: the id joins the others, and one already selected is
    // not added twice.
    if (!m_selected.contains(id))
        m_selected.append(id);
    rebuild();
    emit stateChanged();
}

void WeightHistoryListModel::cancelSelection() {
    m_selectionMode = false;
    m_selected.clear();
    rebuild();
    emit stateChanged();
}

void WeightHistoryListModel::setBusy(bool busy) {
    m_busy = busy;
    emit stateChanged();
}

void WeightHistoryListModel::removeLocally(const QSet<QString>& ids) {
    m_services.history->removeSamples(ids);
    // The fetched lists are purged as well as the history, because entries prefers them and a
    // removed row would otherwise stay visible.
    for (auto it = m_dayEntries.begin(); it != m_dayEntries.end(); ++it) {
        it->removeIf([&](const DayState::WeightSample& sample) {
            return sample.id && ids.contains(*sample.id);
        });
    }
    m_selected.removeIf([&](const QString& id) { return ids.contains(id); });
    // Selection mode ends once nothing selected is left, including when a single entry was removed
    // outside it.
    if (m_selected.isEmpty())
        m_selectionMode = false;
    rebuild();
}

OwnedTask WeightHistoryListModel::removeWeighIns(QStringList ids) {
    if (ids.isEmpty() || m_busy)
        co_return;
    m_busy = true;
    m_errorText.reset();
    // The rows disappear before the server answers. The reads further down run whether or not the
    // deletion worked, so entries the server still holds can return.
    removeLocally(QSet<QString>(ids.cbegin(), ids.cend()));
    emit stateChanged();

    const bool ok = co_await deleteWeightSamples(*m_services.api, ids);
    if (!ok) {
        m_errorText = ids.size() == 1 ? tr("Couldn't remove that. Try again.")
                                      : tr("Couldn't remove those. Try again.");
        emit stateChanged();
    }
    co_await m_services.history->refresh();
    // Iterates over a copy, because the user can open or close days while a fetch is awaited,
    // which would change m_expanded under the loop.
    const QSet<QString> expanded = m_expanded;
    for (const QString& key : expanded) {
        const std::optional<QDate> day = DayKey::toDate(key);
        if (day)
            co_await fetchDayEntries(*day);
    }
    // Reloads the day that is loaded at this point, or today when there is none.
    const std::optional<QString>& loaded = m_services.dayState->loadedDate();
    m_services.dayState->load(loaded ? *loaded : DayKey::fromInstant(now()));
    // Busy lasts until the reads are done, so a second removal started in between is ignored.
    setBusy(false);
}

void WeightHistoryListModel::offerToHealth(int row) {
    if (row < 0 || row >= m_items.size() || m_items[row].kind != Kind::entry)
        return;
    // Dereferenced without a check because buildItems gives a sample to each row of kind entry.
    const DayState::WeightSample& sample = *m_items[row].sample;
    WeightPushTarget target;
    target.id = sample.id.value_or(QStringLiteral("row"));
    target.weightKg = sample.weightKg;
    // A time that cannot be parsed falls back to the current moment.
    target.initialDate = parseWeightDate(sample.loggedAt).value_or(now());
    m_pushTarget = target;
    emit pushTargetChanged();
}

void WeightHistoryListModel::clearPushTarget() {
    if (!m_pushTarget)
        return;
    m_pushTarget.reset();
    emit pushTargetChanged();
}

// Returns null without a target or a health service. The weight and date are copied into the new
// model, so clearing the target later does not affect it.
WeightHealthPushModel* WeightHistoryListModel::makePushModel(QObject* parent) const {
    if (!m_pushTarget || !m_services.health)
        return nullptr;
    return new WeightHealthPushModel(m_services.health, m_pushTarget->weightKg,
                                     m_pushTarget->initialDate, parent);
}

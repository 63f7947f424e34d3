/*
 * Presents the day history as a flat list and keeps it in step with the store by small edits
 * instead of resets, so views can keep their place. Each sync builds the wanted rows from the
 * history and the drawer's flags, then removes, moves, inserts and updates until the held rows
 * match. Rows are told apart by their day key, which has to be unique within the history.
 */
#include "app/state/DrawerHistoryModel.h"

#include "platform/Clock.h"

DrawerHistoryModel::DrawerHistoryModel(const ChatDrawerModel& drawer, ChatHistoryStore* history,
                                       QObject* parent)
    : QAbstractListModel(parent)
    , m_drawer(drawer)
    , m_history(history) {
    sync();
}

int DrawerHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DrawerHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::DisplayRole)
        return {};
    return m_rows[index.row()].day.threadLocalDate;
}

int DrawerHistoryModel::indexOf(const QString& day, int from) const {
    for (int i = from; i < m_rows.size(); ++i)
        if (m_rows[i].day.threadLocalDate == day)
            return i;
    return -1;
}

void DrawerHistoryModel::sync() {
    const Clock* clock = m_drawer.stores().clock;
    // Without a clock m_now stays invalid, so no day change is detected. The first sync also
    // reports none, as there is no earlier time to compare with.
    const QDateTime now = clock ? clock->now() : m_now;
    // A new calendar day renames every row ("Today" becomes "Yesterday").
    const bool dayTurned = m_now.isValid() && now.date() != m_now.date();
    m_now = now;

    QList<Row> wanted;
    if (m_history) {
        wanted.reserve(m_history->rows().size());
        for (const ChatHistoryStore::DayRow& day : m_history->rows())
            wanted.append({day, m_drawer.flagsFor(day.threadLocalDate)});
    }

    // Rows whose day left the history go first, from the end.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        const QString& day = m_rows[i].day.threadLocalDate;
        const bool kept = std::any_of(wanted.cbegin(), wanted.cend(), [&](const Row& row) {
            return row.day.threadLocalDate == day;
        });
        if (!kept) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // Then each wanted day in order: in place, moved up from further down,
    // or new.
    for (int i = 0; i < wanted.size(); ++i) {
        const QString& day = wanted[i].day.threadLocalDate;
        // Rows before i are already settled, so the search starts at i and a found row can only
        // move up. With A B C held and C A D wanted, B has been removed above, C moves from 1 to
        // 0, A stays, and D is inserted at 2.
        const int at = indexOf(day, i);
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, wanted[i]);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        // Views hear only of rows whose data or markers differ, except after a day change, when
        // unchanged rows must be redrawn too.
        if (m_rows[i] != wanted[i] || dayTurned) {
            m_rows[i] = wanted[i];
            emit dataChanged(index(i), index(i));
        }
    }
}

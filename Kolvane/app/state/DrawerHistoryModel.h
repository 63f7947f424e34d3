#pragma once

#include "app/state/ChatDrawerModel.h"
#include "chat/ChatHistoryStore.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>

// The drawer's day history as a list keyed by day: one row per day of the
// history store, with the markers the drawer shows on it. A reload of the
// history inserts, removes and moves rows by day and marks changed only the
// rows whose day data or markers changed; a change of the markers alone
// marks only the rows it touched.
class DrawerHistoryModel : public QAbstractListModel {
    Q_OBJECT

public:
    struct Row {
        ChatHistoryStore::DayRow day;
        ChatDrawerModel::RowFlags flags;
        friend bool operator==(const Row&, const Row&) = default;
    };

    // The rows follow `history`; the markers come from `drawer`.
    DrawerHistoryModel(const ChatDrawerModel& drawer, ChatHistoryStore* history,
                       QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The day key of a row (display role).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const Row& row(int index) const { return m_rows[index]; }
    // The moment the rows' days are named from ("Today", "Yesterday").
    QDateTime now() const { return m_now; }

    // Brings the rows up to the history store and the drawer's markers.
    void sync();

private:
    int indexOf(const QString& day, int from) const;

    const ChatDrawerModel& m_drawer;
    ChatHistoryStore* m_history;
    QList<Row> m_rows;
    QDateTime m_now;
};

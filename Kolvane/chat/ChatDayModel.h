#pragma once

#include "chat/UIMessage.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

class ChatTranscript;

Q_DECLARE_METATYPE(UIMessage)

// One day of the transcript as a list model, one row per message, for the
// chat screen's list. It follows the transcript's row signals: a message
// appended inserts one row, a streamed delta changes one row, and only a
// whole-day replacement (hydration, a selected day) resets the model.
class ChatDayModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        MessageRole, // the whole UIMessage
        IsUserRole,
    };

    ChatDayModel(const ChatTranscript* transcript, QString day, QObject* parent = nullptr);

    const QString& day() const { return m_day; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of the first message with `id`, or -1.
    int rowOf(const QString& id) const;

private:
    void onAboutToInsert(const QString& day, int row, const QString& id);
    void onAboutToRemove(const QString& day, int row, const QString& id);
    void onInserted(const QString& day, int row, const QString& id);
    void onChanged(const QString& day, int row, const QString& id);
    void onRemoved(const QString& day, int row, const QString& id);
    void onReplaced(const QString& day);
    QList<QString> currentIds() const;

    const ChatTranscript* m_transcript;
    QString m_day;
    // The ids of the rows as the model announced them.
    QList<QString> m_ids;
};

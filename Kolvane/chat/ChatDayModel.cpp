/*
 * Translates the transcript's signals for one day into the row notices that a Qt list view needs.
 * Inserts and removals come as pairs of signals that map to the begin and end calls, so each pair
 * must arrive complete and in order. m_ids holds the rows as announced and gives the row count,
 * while data reads the contents from the transcript itself. Signals for other days are ignored.
 */
#include "chat/ChatDayModel.h"

#include "chat/ChatTranscript.h"

// currentIds reads m_transcript and m_day, so both must stay declared before m_ids in the class.
// The transcript is not owned and has to outlive the model's reads.
ChatDayModel::ChatDayModel(const ChatTranscript* transcript, QString day, QObject* parent)
    : QAbstractListModel(parent)
    , m_transcript(transcript)
    , m_day(std::move(day))
    , m_ids(currentIds()) {
    connect(transcript, &ChatTranscript::messageAboutToBeInserted, this,
            &ChatDayModel::onAboutToInsert);
    connect(transcript, &ChatTranscript::messageInserted, this, &ChatDayModel::onInserted);
    connect(transcript, &ChatTranscript::messageAboutToBeRemoved, this,
            &ChatDayModel::onAboutToRemove);
    connect(transcript, &ChatTranscript::messageChanged, this, &ChatDayModel::onChanged);
    connect(transcript, &ChatTranscript::messageRemoved, this, &ChatDayModel::onRemoved);
    connect(transcript, &ChatTranscript::dayReplaced, this, &ChatDayModel::onReplaced);
}

QList<QString> ChatDayModel::currentIds() const {
    QList<QString> ids;
    // A day the transcript does not know gives an empty list and so zero rows.
    if (const QList<UIMessage>* messages = m_transcript->find(m_day)) {
        ids.reserve(messages->size());
        for (const UIMessage& message : *messages)
            ids.append(message.id);
    }
    return ids;
}

int ChatDayModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

QVariant ChatDayModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QList<UIMessage>* messages = m_transcript->find(m_day);
    // Within a removal the transcript may already be shorter than m_ids. With 3 ids and 2
    // messages, row 2 passes checkIndex but would read past the end.
    if (!messages || index.row() >= messages->size() || index.row() >= m_ids.size())
        return {};
    const UIMessage& message = messages->at(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        QString text;
        // Text parts are joined without a separator and other parts are skipped, so a message
        // without text parts shows as an empty string.
        for (const UIMessage::Part& part : message.parts) {
            if (const UIMessage::TextPart* piece = part.asText())
                text += piece->text;
        }
        return text;
    }
    case IdRole:
        return message.id;
    case MessageRole:
        return QVariant::fromValue(message);
    case IsUserRole:
        return message.role == UIMessage::Role::user;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatDayModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "messageId");
    names.insert(MessageRole, "message");
    names.insert(IsUserRole, "isUser");
    return names;
}

int ChatDayModel::rowOf(const QString& id) const {
    return static_cast<int>(m_ids.indexOf(id));
}

void ChatDayModel::onAboutToInsert(const QString& day, int row, const QString&) {
    if (day == m_day)
        beginInsertRows(QModelIndex(), row, row);
}

void ChatDayModel::onInserted(const QString& day, int row, const QString& id) {
    if (day != m_day)
        return;
    // Qt expects the row count to change between the begin and end calls, so the id goes in before
    // endInsertRows.
    m_ids.insert(row, id);
    endInsertRows();
}

void ChatDayModel::onChanged(const QString& day, int row, const QString&) {
    if (day != m_day)
        return;
    const QModelIndex changed = index(row);
    // No roles are named, which tells views that all of them may have changed.
    emit dataChanged(changed, changed);
}

void ChatDayModel::onAboutToRemove(const QString& day, int row, const QString&) {
    if (day == m_day)
        beginRemoveRows(QModelIndex(), row, row);
}

void ChatDayModel::onRemoved(const QString& day, int row, const QString&) {
    if (day != m_day)
        return;
    // Removed by row and not by id, since rowOf would find the first of two equal ids.
    m_ids.removeAt(row);
    endRemoveRows();
}

void ChatDayModel::onReplaced(const QString& day) {
    if (day != m_day)
        return;
    beginResetModel();
    // The ids are read again inside the reset, so views see the new count when it ends.
    m_ids = currentIds();
    endResetModel();
}

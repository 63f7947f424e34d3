#pragma once

#include "chat/ChatStreamError.h"
#include "chat/views/StreamErrorPill.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ChatScreenModel;
class QVBoxLayout;

// The shown day's error pills above the composer: the history load's first,
// then the turn's, each with its retry. A pill is kept while its error stays
// and updated in place; it slides in from below and fades out while the
// stack closes up. Hidden while there is no pill.
class ChatErrorPills : public QWidget {
    Q_OBJECT

public:
    explicit ChatErrorPills(ChatScreenModel& model, QWidget* parent = nullptr);

    // Null when none.
    StreamErrorPill* hydrationPill() const { return m_hydrationPill; }
    StreamErrorPill* streamPill() const { return m_streamPill; }

    void refresh();
    // The pills drawn again in the current colours.
    void recolor();

private:
    // Returns the pill when this call made it, for the caller to connect.
    StreamErrorPill* showErrorPill(QPointer<StreamErrorPill>& pill,
                                   const std::optional<ChatStreamError>& error, bool first);
    void layoutErrors();

    ChatScreenModel& m_model;
    QVBoxLayout* m_errorRows;
    QPointer<StreamErrorPill> m_hydrationPill;
    QPointer<StreamErrorPill> m_streamPill;
};

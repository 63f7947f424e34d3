/*
 * Turns a stream error into the text and look of a status pill whose whole area asks for a retry.
 * The constructor and setFields both send their fields through derive, which takes its wording
 * from message. Mouse and keyboard input end in retry, which only emits the signal and leaves the
 * work to whoever is connected.
 */
#include "chat/views/StreamErrorPill.h"

#include "ui/PulseFont.h"

#include <QKeyEvent>
#include <QMouseEvent>

// The base class is initialised before m_fields, so derive reads fields before they are moved
// from.
StreamErrorPill::StreamErrorPill(Fields fields, QWidget* parent)
    : ChatStatusPill(derive(fields), parent)
    , m_fields(std::move(fields)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void StreamErrorPill::setFields(Fields fields) {
    m_fields = std::move(fields);
    setDisplay(derive(m_fields));
}

QString StreamErrorPill::message(const ChatStreamError& error) {
    switch (error.kind()) {
    case ChatStreamError::Case::transport:
        return tr("Couldn't reach Kolvane. Click to retry.");
    case ChatStreamError::Case::server:
    case ChatStreamError::Case::decoding:
    case ChatStreamError::Case::protocolError:
        return tr("Kolvane is having trouble. Click to retry.");
    case ChatStreamError::Case::unauthorized:
        return tr("Session expired. Sign in again.");
    case ChatStreamError::Case::canceled:
        return {};
    }
    return {};
}

ChatPillDisplay StreamErrorPill::derive(const Fields& fields) {
    ChatPillDisplay d;
    d.text = message(fields.error);
    // A message that already says how to retry is not told twice.
    const QString retry = tr("Click to retry.");
    // A session error becomes "Session expired. Sign in again. Click to retry." The check compares
    // translated strings, so a translated message must end with exactly the translation of the
    // retry sentence to avoid the repeat.
    d.accessibleName = d.text.endsWith(retry) ? d.text : d.text + u' ' + retry;
    d.font = PulseFont::regular14();
    d.textColor = ThemedColor::white();
    d.fill = ThemedColor(PulseColor::PulseBad, 0.9);
    d.padding = QMargins(16, 12, 16, 12);
    d.symbol = QStringLiteral("exclamationmark.triangle.fill");
    d.symbolPointSize = 13;
    d.symbolColor = ThemedColor::white();
    d.wraps = true;
    d.maxLines = 3;
    d.fillsWidth = true;
    return d;
}

void StreamErrorPill::retry() {
    emit retryRequested();
}

void StreamErrorPill::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        retry();
}

void StreamErrorPill::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        retry();
        event->accept();
        return;
    }
    ChatStatusPill::keyPressEvent(event);
}

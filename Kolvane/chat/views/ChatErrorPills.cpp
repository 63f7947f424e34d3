#include "chat/views/ChatErrorPills.h"

#include "chat/ChatScreenModel.h"
#include "chat/views/ChatMotion.h"
#include "chat/views/StreamErrorPill.h"

#include <QVBoxLayout>

namespace {

// The pills come in with a short spring-like slide from below and go with a
// fade while the stack closes up.
const ChatMotion::Move errorPillIn{350, 0.95, 16,
                                   [] {
                                       QEasingCurve curve(QEasingCurve::OutBack);
                                       curve.setOvershoot(0.8);
                                       return curve;
                                   }(),
                                   true};
const ChatMotion::Move errorPillOut{180, 0.95, 0, QEasingCurve::OutCubic, true};

// A pill may go while its own button is still handling the click that made
// it go: hidden now, deleted once that is over.
void retire(QWidget* widget) {
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

} // namespace

ChatErrorPills::ChatErrorPills(ChatScreenModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_errorRows(new QVBoxLayout(this)) {
    m_errorRows->setContentsMargins(14, 0, 14, 0);
    m_errorRows->setSpacing(8);
    layoutErrors();
    connect(&m_model, &ChatScreenModel::errorsChanged, this, &ChatErrorPills::refresh);
}

void ChatErrorPills::recolor() {
    for (StreamErrorPill* pill : {m_hydrationPill.data(), m_streamPill.data()})
        if (pill)
            pill->setFields(pill->fields());
}

void ChatErrorPills::refresh() {
    const std::optional<ChatStreamError> hydration = m_model.hydrationError();
    std::optional<ChatStreamError> stream = m_model.streamError();
    // The same failure met by loading the day and by its turn (offline) is
    // one pill: it retries the load, and the turn's own pill shows after
    // that only if the turn's error is still there.
    if (hydration && stream &&
        StreamErrorPill::message(*hydration) == StreamErrorPill::message(*stream))
        stream.reset();
    if (StreamErrorPill* made = showErrorPill(m_hydrationPill, hydration, true))
        connect(made, &StreamErrorPill::retryRequested, this, [this] { m_model.retryHydration(); });
    if (StreamErrorPill* made = showErrorPill(m_streamPill, stream, false))
        connect(made, &StreamErrorPill::retryRequested, this,
                [this] { m_model.resumeAfterError(); });
}

// A pill is kept while its day's error stays, updated in place, so the
// screen's frequent refreshes never replay its entrance.
StreamErrorPill* ChatErrorPills::showErrorPill(QPointer<StreamErrorPill>& pill,
                                               const std::optional<ChatStreamError>& error,
                                               bool first) {
    if (error && pill) {
        if (!(pill->fields().error == *error))
            pill->setFields({*error});
        return nullptr;
    }
    if (error) {
        pill = new StreamErrorPill({*error}, this);
        if (first)
            m_errorRows->insertWidget(0, pill);
        else
            m_errorRows->addWidget(pill);
        layoutErrors();
        ChatMotion::enter(pill, errorPillIn);
        return pill;
    }
    if (!pill)
        return nullptr;
    QPointer<StreamErrorPill> gone = pill;
    pill = nullptr;
    // Its error is gone: while it fades out it retries nothing.
    disconnect(gone, &StreamErrorPill::retryRequested, nullptr, nullptr);
    gone->setAttribute(Qt::WA_TransparentForMouseEvents);
    gone->setFocusPolicy(Qt::NoFocus);
    // (Disabled, it hands the focus on at once rather than once it is gone.)
    gone->setEnabled(false);
    QPointer<ChatErrorPills> self = this;
    ChatMotion::leave(gone, errorPillOut, [self, gone] {
        if (!self || !gone)
            return;
        self->m_errorRows->removeWidget(gone);
        retire(gone);
        self->layoutErrors();
    });
    return nullptr;
}

void ChatErrorPills::layoutErrors() {
    const bool any = m_errorRows->count() > 0;
    setVisible(any);
    m_errorRows->setContentsMargins(14, 0, 14, any ? 8 : 0);
}

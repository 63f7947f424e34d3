#include "platform/WebAuthenticationSession.h"

#include "platform/URLOpener.h"

#include <QLoggingCategory>
#include <QPointer>
#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcWebAuthSession, "com.kolvane.app.WebAuthenticationSession")

WebAuthenticationSession::WebAuthenticationSession(URLOpener* opener, QObject* parent)
    : QObject(parent)
    , m_opener(opener) {}

WebAuthenticationSession::~WebAuthenticationSession() {
    // Whoever waits is told the attempt ended, not left waiting forever.
    if (m_pending)
        finish({Result::Kind::canceled, {}});
}

QCoro::Task<WebAuthenticationSession::Result> WebAuthenticationSession::start(QUrl url,
                                                                              QString scheme) {
    if (m_pending)
        co_return Result{Result::Kind::busy, {}};
    if (!m_opener || !m_opener->open(url)) {
        qCWarning(lcWebAuthSession, "could not open the sign-in page");
        co_return Result{Result::Kind::startFailed, {}};
    }
    m_pending = true;
    m_scheme = scheme;
    m_result = {};
    emit pendingChanged(true);
    QPointer<WebAuthenticationSession> self(this);
    co_await qCoro(this, &WebAuthenticationSession::attemptEnded);
    if (!self)
        co_return Result{Result::Kind::canceled, {}};
    co_return m_result;
}

void WebAuthenticationSession::cancel() {
    if (m_pending)
        finish({Result::Kind::canceled, {}});
}

bool WebAuthenticationSession::deliverCallback(const QUrl& url) {
    if (!m_pending || url.scheme().compare(m_scheme, Qt::CaseInsensitive) != 0)
        return false;
    finish({Result::Kind::callback, url});
    return true;
}

void WebAuthenticationSession::finish(Result result) {
    m_pending = false;
    m_result = std::move(result);
    emit attemptEnded();
    emit pendingChanged(false);
}

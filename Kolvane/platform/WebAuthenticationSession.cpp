/*
 * Runs one browser sign-in at a time as a coroutine. start() opens the page, notes the scheme and
 * state to expect, and suspends until attemptEnded. deliverCallback(), cancel() and the destructor
 * end a pending attempt through finish(), which stores the result in m_result and then emits, so
 * the resumed start() can return it.
 */
#include "platform/WebAuthenticationSession.h"

#include "platform/URLOpener.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>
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

QString WebAuthenticationSession::newState() {
    // 24 bytes are a multiple of three, so base64 gives exactly 32 characters. The URL alphabet
    // has no "+" or "/" that a query would need escaped.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<WebAuthenticationSession::Result>
WebAuthenticationSession::start(QUrl url, QString scheme, std::optional<QString> state) {
    if (m_pending)
        co_return Result{Result::Kind::busy, {}};
    // Comes before the members are touched, so a page that fails to open leaves nothing pending
    // and emits nothing.
    if (!m_opener || !m_opener->open(url)) {
        qCWarning(lcWebAuthSession, "could not open the sign-in page");
        co_return Result{Result::Kind::startFailed, {}};
    }
    m_pending = true;
    m_scheme = scheme;
    m_state = std::move(state);
    m_result = {};
    emit pendingChanged(true);
    QPointer<WebAuthenticationSession> self(this);
    co_await qCoro(this, &WebAuthenticationSession::attemptEnded);
    // The session may be destroyed during the wait, so m_result is read only after this check.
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
    if (m_state) {
        std::optional<QString> carried;
        // Values are compared decoded, and the first match decides: "state=a&state=b" counts as
        // "a".
        for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            if (name == QLatin1String("state")) {
                carried = value;
                break;
            }
        }
        // A flow that does not echo the state ends with a callback that
        // carries none: its status is taken, and the caller asks the backend
        // what came of it. One that carries a state must carry this one.
        if (carried && carried != m_state) {
            qCWarning(lcWebAuthSession,
                      "a callback with another attempt's state was refused; still waiting");
            return false;
        }
    }
    finish({Result::Kind::callback, url});
    return true;
}

void WebAuthenticationSession::finish(Result result) {
    // Cleared before the signals, so a second callback for the same attempt is refused.
    m_pending = false;
    m_result = std::move(result);
    emit attemptEnded();
    emit pendingChanged(false);
}

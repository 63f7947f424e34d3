#pragma once

#include <QObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

class URLOpener;

// Signs in on a web page in the user's browser and waits for the page's
// flow to come back to the app on a "kolvane:" link. Linux has no such
// session: the browser opens the page, the desktop hands the callback link to
// the running app (its single-instance socket), and the app gives it to
// deliverCallback(). A closed browser tab cannot be seen, so the app offers
// its own Cancel while an attempt is pending.
//
// One attempt runs at a time. A callback counts only while an attempt is
// pending, and only once: a link that arrives at any other time is refused,
// so another program cannot complete a sign-in that nobody started. An
// attempt started with a state refuses a callback whose first "state" query
// item is anything else (a link of another attempt, or forged), and keeps
// waiting for its own. A backend need not echo the state: a callback that
// carries no "state" at all counts, so the caller must take what it says only
// as a hint and ask the backend for the result.
class WebAuthenticationSession : public QObject {
    Q_OBJECT

public:
    struct Result {
        enum class Kind {
            callback,    // the flow came back with `url`
            canceled,    // the user cancelled in the app
            startFailed, // nothing could open the page
            busy         // another attempt is already pending
        };
        Kind kind = Kind::canceled;
        QUrl url;
    };

    explicit WebAuthenticationSession(URLOpener* opener, QObject* parent = nullptr);
    ~WebAuthenticationSession() override;

    // Opens `url` in the browser and waits for the callback with the scheme
    // `callbackScheme` (and, when given, with `state`) or for cancel().
    QCoro::Task<Result> start(QUrl url, QString callbackScheme,
                              std::optional<QString> state = std::nullopt);
    // A fresh unguessable state for one attempt.
    static QString newState();
    // Ends the pending attempt as cancelled; nothing when none is pending.
    void cancel();
    // Gives `url` to the pending attempt. False, and nothing changes, when no
    // attempt is pending, the scheme is not the attempt's, or the link
    // carries a state other than the attempt's.
    bool deliverCallback(const QUrl& url);

    bool isPending() const { return m_pending; }

signals:
    void pendingChanged(bool pending);
    // The pending attempt ended (its result is taken by start()).
    void attemptEnded();

private:
    void finish(Result result);

    URLOpener* m_opener;
    bool m_pending = false;
    QString m_scheme;
    std::optional<QString> m_state;
    Result m_result;
};

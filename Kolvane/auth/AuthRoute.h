#pragma once

#include <QHash>
#include <QString>

// The screen pushed over the sign-in screen on the email road. It lives only
// in the sign-in screen's state: never stored, never sent.
class AuthRoute {
public:
    enum class Case {
        email,        // the email entry screen
        magicLinkSent // the check-your-email screen for `email()`
    };

    static AuthRoute email() { return AuthRoute(Case::email, {}); }
    static AuthRoute magicLinkSent(QString address) {
        return AuthRoute(Case::magicLinkSent, std::move(address));
    }

    Case kind() const { return m_kind; }
    // The address the link was sent to; empty for `email`.
    const QString& address() const { return m_address; }

    friend bool operator==(const AuthRoute&, const AuthRoute&) = default;

private:
    AuthRoute(Case kind, QString address)
        : m_kind(kind)
        , m_address(std::move(address)) {}

    Case m_kind;
    QString m_address;
};

inline size_t qHash(const AuthRoute& route, size_t seed = 0) {
    return qHashMulti(seed, int(route.kind()), route.address());
}

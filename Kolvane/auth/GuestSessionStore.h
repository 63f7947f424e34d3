#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class APIClient;
class Clock;
class KeychainStore;
class UserDefaults;

// The short-lived session of the guest demo. It asks the backend for a guest
// session for this device, stores it as the current session (so the client
// sends its token), remembers its id and expiry, reuses it while it is valid
// and forgets it again. A guest session never counts as signed in. The device
// id identifies the installation and survives every sign-out.
// GUI thread only.
class GuestSessionStore : public QObject {
    Q_OBJECT

public:
    // Keys in the user defaults.
    static inline const QString deviceIdKey = QStringLiteral("guest.deviceId.v1");
    static inline const QString sessionIdKey = QStringLiteral("guest.sessionId.v1");
    static inline const QString expiresAtKey = QStringLiteral("guest.expiresAt.v1");

    // Reads the remembered values; creates and stores a device id when there
    // is none.
    // `clock` tells when a session has run out; the machine's clock when absent.
    GuestSessionStore(APIClient* api, KeychainStore* keychain, UserDefaults* defaults,
                      const Clock* clock = nullptr, QObject* parent = nullptr);

    const QString& deviceId() const { return m_deviceId; }
    // The id of the current guest session; sent along when the guest signs in.
    const std::optional<QString>& sessionId() const { return m_sessionId; }
    const std::optional<QDateTime>& expiresAt() const { return m_expiresAt; }

    // Keeps the stored guest session while it has more than 30 seconds left,
    // otherwise mints a new one. Throws the failure of the mint.
    QCoro::Task<> ensureSession(QString locale);
    // Asks the backend for a new guest session and stores it. Throws the
    // APIError of the request, or the FileSystemError of the save.
    QCoro::Task<> mint(QString locale);
    // Forgets the guest session: its id and expiry, and the session file when
    // that holds a guest session (a user's session is left alone). Never throws.
    QCoro::Task<> clear();

private:
    void setSessionId(std::optional<QString> sessionId);
    void setExpiresAt(std::optional<QDateTime> expiresAt);

    QString m_deviceId;
    std::optional<QString> m_sessionId;
    std::optional<QDateTime> m_expiresAt;
    APIClient* m_api;
    KeychainStore* m_keychain;
    UserDefaults* m_defaults;
    const Clock* m_clock;
};

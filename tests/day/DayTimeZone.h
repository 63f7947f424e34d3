#pragma once

#include <QByteArray>
#include <QLocale>
#include <QtGlobal>

#include <time.h>

// Runs a test in a fixed time zone and locale and puts the previous ones back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone,
                            const QLocale& locale = QLocale(QLocale::English,
                                                            QLocale::UnitedKingdom))
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_zone(qgetenv("TZ")) {
        set(zone);
        QLocale::setDefault(locale);
    }
    ~ScopedTimeZone() {
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        tzset();
        QLocale::setDefault(m_locale);
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    static void set(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool m_hadZone;
    QByteArray m_zone;
    QLocale m_locale;
};

// Runs a test in a fixed locale and puts the previous one back.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_locale); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale m_locale;
};

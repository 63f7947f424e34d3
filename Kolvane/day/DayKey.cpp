#include "day/DayKey.h"

#include "day/LocalDay.h"

#include <QRegularExpression>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {

// The C library's view of the system's zone, set up again (tzset) only
// when the zone changes: TZ names another zone, or the zone file that an
// unset TZ stands for was replaced. Conversions then go through
// localtime_r, which reads no file.
class SystemZone {
public:
    static SystemZone& instance() {
        static SystemZone zone;
        return zone;
    }

    // The local time of `seconds` since the epoch, after making sure that
    // the zone is the current one; false when the C library cannot say.
    bool local(std::time_t seconds, std::tm& out) {
        std::lock_guard lock(m_mutex);
        refresh();
        return localtime_r(&seconds, &out) != nullptr;
    }

private:
    void refresh() {
        const char* tz = std::getenv("TZ");
        const bool tzSet = tz != nullptr;
        bool changed = !m_ready || tzSet != m_tzSet || (tzSet && m_tz != tz);
        if (!tzSet) {
            const auto now = std::chrono::steady_clock::now();
            if (changed || now - m_fileCheckedAt >= std::chrono::seconds(1)) {
                m_fileCheckedAt = now;
                const FileIdentity file = zoneFile();
                changed = changed || !(file == m_file);
                m_file = file;
            }
        }
        if (!changed)
            return;
        m_ready = true;
        m_tzSet = tzSet;
        m_tz = tzSet ? std::string(tz) : std::string();
        tzset();
    }

    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        std::time_t modified = 0;
        bool exists = false;
        bool operator==(const FileIdentity&) const = default;
    };
    static FileIdentity zoneFile() {
        struct stat info {};
        if (::stat("/etc/localtime", &info) != 0)
            return {};
        return {info.st_dev, info.st_ino, info.st_mtime, true};
    }

    std::mutex m_mutex;
    bool m_ready = false;
    bool m_tzSet = false;
    std::string m_tz;
    FileIdentity m_file;
    std::chrono::steady_clock::time_point m_fileCheckedAt;
};

// Seconds since the epoch of an instant, rounded down.
qint64 floorSeconds(const QDateTime& instant) {
    const qint64 ms = instant.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// Whether time_t holds `seconds` and the C library converts it.
std::optional<std::tm> localTime(qint64 seconds) {
    const auto t = std::time_t(seconds);
    if (qint64(t) != seconds)
        return std::nullopt;
    std::tm tm{};
    if (!SystemZone::instance().local(t, tm))
        return std::nullopt;
    return tm;
}

} // namespace

QString DayKey::fromInstant(const QDateTime& instant) {
    return fromDate(LocalDay::dateOf(instant));
}

QDate LocalDay::dateOf(const QDateTime& instant) {
    if (!instant.isValid())
        return {};
    if (const auto tm = localTime(floorSeconds(instant)))
        return QDate(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
    return instant.toLocalTime().date();
}

QDateTime LocalDay::startOf(const QDate& date) {
    if (!date.isValid())
        return {};
    // Midnight by the offset in force at UTC midnight, then by the offset in
    // force at that guess; a day whose midnight falls in a gap is left to
    // Qt's search for its first instant.
    const qint64 utcMidnight = (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400;
    qint64 guess = utcMidnight;
    for (int step = 0; step < 2; ++step) {
        const auto tm = localTime(guess);
        if (!tm)
            break;
        const qint64 next = utcMidnight - tm->tm_gmtoff;
        if (next == guess)
            break;
        guess = next;
    }
    if (const auto tm = localTime(guess);
        tm && tm->tm_hour == 0 && tm->tm_min == 0 && tm->tm_sec == 0 &&
        QDate(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday) == date) {
        // The instant before it must be on the day before, or an earlier
        // instant of the day (a repeated midnight) comes first.
        if (const auto before = localTime(guess - 1);
            before && QDate(before->tm_year + 1900, before->tm_mon + 1, before->tm_mday) != date)
            return QDateTime::fromSecsSinceEpoch(guess, Qt::UTC);
    }
    return date.startOfDay().toUTC();
}

QString DayKey::fromDate(const QDate& date) {
    if (!date.isValid())
        return {};
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString DayKey::offsetDays(int days, const QDateTime& now) {
    const QDateTime moved = now.toLocalTime().addDays(days);
    return fromInstant(moved.isValid() ? moved : now);
}

std::optional<QDate> DayKey::toDate(const QString& key) {
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    const QRegularExpressionMatch match = pattern.match(key);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

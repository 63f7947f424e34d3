#pragma once

#include "platform/OwnedTask.h"

#include <QDateTime>
#include <QObject>

#include <optional>

class HealthKitService;

// Pushing one weigh-in into the device's health store at a moment the user
// may adjust (never later than now). Without a health store the push cannot
// start; the view shows why.
class WeightHealthPushModel : public QObject {
    Q_OBJECT

public:
    WeightHealthPushModel(HealthKitService* service, double weightKg, QDateTime initialDate,
                          QObject* parent = nullptr);

    double weightKg() const { return m_weightKg; }
    // "72.46", whatever the locale.
    QString weightText() const { return QString::asprintf("%.2f", m_weightKg); }
    const QDateTime& date() const { return m_date; }
    void setDate(const QDateTime& date);
    bool busy() const { return m_busy; }
    bool pushed() const { return m_pushed; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool isHealthAvailable() const;
    bool canPush() const { return !m_busy && !m_pushed && isHealthAvailable(); }

    OwnedTask push();

signals:
    void changed();

private:
    HealthKitService* m_service;
    double m_weightKg;
    QDateTime m_date;
    bool m_busy = false;
    bool m_pushed = false;
    std::optional<QString> m_errorText;
};

#pragma once

#include "net/DayGender.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class APIClient;
class DayStateStore;

// The three answers of the gender sheet, in the order the sheet lists them.
enum class GenderChoice {
    male,
    female,
    preferNotToSay
};

// The gender sheet without widgets: which choice is marked, whether a save
// runs, and the error line of a failed save. A tap saves at once; the day
// state takes the choice before the request goes out and gets the old one
// back when it fails, so the body gauge follows the tap immediately.
class GenderSelectModel : public QObject {
    Q_OBJECT

public:
    static QList<GenderChoice> allCases();
    static QString label(GenderChoice choice);
    static QString wireValue(GenderChoice choice);
    static std::optional<DayGender> dayGender(GenderChoice choice);
    static GenderChoice choice(std::optional<DayGender> gender);

    GenderSelectModel(DayStateStore* dayState, APIClient* api, std::function<void()> onSaved,
                      QObject* parent = nullptr);

    GenderChoice selection() const { return m_selection; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    // The sheet came on screen: mark the day's gender.
    void seed();
    // A row was tapped.
    QCoro::Task<> save(GenderChoice tapped);

signals:
    void changed();

private:
    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    std::function<void()> m_onSaved;
    GenderChoice m_selection = GenderChoice::preferNotToSay;
    bool m_busy = false;
    std::optional<QString> m_errorText;
};

/*
 * Passes the day store's and the screen host's state through to the header, and turns their
 * signals into its own. Reads go to the source each time, and both sources are held weakly, so the
 * getters fall back to empty values once a source is gone.
 */
#include "day/ChatHeaderModel.h"

#include "day/DayStateStore.h"

ChatHeaderModel::ChatHeaderModel(DayScreenHost* host, DayStateStore* dayState, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_dayState(dayState) {
    if (host) {
        connect(host, &DayScreenHost::viewedDateChanged, this,
                &ChatHeaderModel::currentDateChanged);
        connect(host, &DayScreenHost::drawerOpenChanged, this, &ChatHeaderModel::drawerOpenChanged);
    }
    if (dayState) {
        connect(dayState, &DayStateStore::stateChanged, this, [this](DayStateStore::Parts parts) {
            using Part = DayStateStore::Part;
            // Changes in other parts of the day are dropped here, so they cause no header update.
            if (parts & (Part::day | Part::plan | Part::progress | Part::targets | Part::training))
                emit stateChanged();
        });
    }
}

const std::optional<DayState>& ChatHeaderModel::state() const {
    // Static, because the function returns a reference that must stay valid after the call.
    static const std::optional<DayState> none;
    return m_dayState ? m_dayState->state() : none;
}

QString ChatHeaderModel::currentDate() const {
    return m_host ? m_host->viewedDate() : QString();
}

bool ChatHeaderModel::drawerOpen() const {
    return m_host && m_host->drawerOpen();
}

void ChatHeaderModel::toggleDrawer() {
    if (m_host)
        m_host->setDrawerOpen(!m_host->drawerOpen());
}

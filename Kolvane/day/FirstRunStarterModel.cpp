/*
 * Drives the panel shown for an empty day structure: it picks the texts and runs the chosen
 * action. The form depends only on whether there is a plan and a callback to set it up, and
 * primary() follows that same form, so the button does what its label says. The busy flag spans
 * the store's work and blocks both actions that could collide with it.
 */
#include "day/FirstRunStarterModel.h"

#include "day/DayStructureStore.h"

FirstRunStarterModel::FirstRunStarterModel(DayStructureStore* store,
                                           std::function<void()> onBuildManually, bool hasPlan,
                                           std::function<void()> onSetupFromPlan, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_onBuildManually(std::move(onBuildManually))
    , m_hasPlan(hasPlan)
    , m_onSetupFromPlan(std::move(onSetupFromPlan)) {}

FirstRunStarterModel::Form FirstRunStarterModel::form(bool hasPlan, bool hasSetupFromPlan) {
    Form form;
    // A plan without a callback gets the typical-day form, so the plan branch of primary() always
    // has a function to call.
    form.planForm = hasPlan && hasSetupFromPlan;
    form.secondary = tr("Build manually");
    if (form.planForm) {
        form.title = tr("Set up from your plan");
        form.text = tr("We built a day from your plan. Review it, then set it up.");
        form.primary = tr("Set up from my plan");
    } else {
        form.title = tr("Shape your day");
        form.text = tr("Start from a typical day and tweak it, or build your own from scratch.");
        form.primary = tr("Start with a typical day");
    }
    return form;
}

OwnedTask FirstRunStarterModel::primary() {
    if (form().planForm) {
        // Called through a local copy, which stays valid even if the callback replaces the panel
        // and this model goes with it.
        const std::function<void()> onSetupFromPlan = m_onSetupFromPlan;
        onSetupFromPlan();
        co_return;
    }
    if (m_busy || !m_store)
        co_return;
    // Set before the wait and announced at once, so a second press during it returns early.
    m_busy = true;
    emit changed();
    co_await QCoro::Task<>(m_store->startWithTypicalDay());
    m_busy = false;
    emit changed();
}

void FirstRunStarterModel::buildManually() {
    if (m_busy)
        return;
    if (m_onBuildManually)
        m_onBuildManually();
}

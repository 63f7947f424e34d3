#pragma once

#include "DayStructureService.h"

#include <QString>

namespace localbackend {

class BackendStore;

// The demo's lived-in week: what a new account is given the first time it is
// seen (when seeding is on), and the day structure a demo account starts
// with.
class DemoSeed {
public:
    DemoSeed(BackendStore& store, bool enabled);

    // Gives a user who has never been seen a lived-in week: today with a slot
    // of every kind and state, past days that make a streak, a plan left
    // open, weigh-ins and a chat thread for each of the last days.
    // `guestId`: the guest whose demo conversation the account takes over
    // at this sign-in. The demo's plan was made for an open day, so today's
    // seed then leaves the meals open for it to land in full.
    void ensureSeeded(const QString& userId, const QString& guestId = {});

    // A demo account starts with the demo week's structure (with a later
    // lunch on Saturdays); anyone else starts with none.
    static DayStructureService::Seed structureSeed(BackendStore& store, const QString& userId);

private:
    BackendStore& m_store;
    bool m_enabled;
};

} // namespace localbackend

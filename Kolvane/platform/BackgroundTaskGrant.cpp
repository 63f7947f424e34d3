/*
 * Hands out identifiers counting up from 1, so the first ones never equal `invalid`, and drops the
 * expiration callback uncalled.
 */
#include "platform/BackgroundTaskGrant.h"

namespace {

class BookkeepingGrant : public BackgroundTaskGrant {
public:
    Identifier begin(const QString&, std::function<void()>) override { return ++m_last; }
    void end(Identifier) override {}

private:
    Identifier m_last = invalid;
};

} // namespace

std::unique_ptr<BackgroundTaskGrant> BackgroundTaskGrant::makeBookkeepingGrant() {
    return std::make_unique<BookkeepingGrant>();
}

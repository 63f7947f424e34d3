#include "platform/BackgroundTaskGrant.h"

namespace {

class BookkeepingGrant : public BackgroundTaskGrant {
public:
    Identifier begin(const QString&, std::function<void()>) override { return ++m_last; }
    void end(Identifier) override {}

private:
    Identifier m_last = invalid;
};

BackgroundTaskGrant*& installed() {
    static BackgroundTaskGrant* grant = nullptr;
    return grant;
}

} // namespace

BackgroundTaskGrant& BackgroundTaskGrant::shared() {
    static BookkeepingGrant fallback;
    BackgroundTaskGrant* grant = installed();
    return grant ? *grant : fallback;
}

void BackgroundTaskGrant::setShared(BackgroundTaskGrant* grant) {
    installed() = grant;
}

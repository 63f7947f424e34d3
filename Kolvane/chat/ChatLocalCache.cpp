#include "chat/ChatLocalCache.h"

ChatLocalCache& ChatLocalCache::shared() {
    static InMemoryChatLocalCache cache;
    return cache;
}

/*
 * Creates the app's chat cache on first use, over LocalCache::shared().
 */
#include "chat/ChatLocalCache.h"

#include "cache/LocalCache.h"
#include "cache/LocalChatCache.h"

ChatLocalCache& ChatLocalCache::shared() {
    static LocalChatCache cache(&LocalCache::shared());
    return cache;
}

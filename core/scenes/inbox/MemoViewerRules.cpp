/*
 * Stateless arithmetic for stepping through pictures and for reading a delete reply.
 */
#include "scenes/inbox/MemoViewerRules.h"

#include "scenes/accounts/AccountJson.h"
#include "utils/Utils.h"

int MemoViewerRules::next(int index, int count) {
    // Index 4 of 5 becomes 5 and wraps to 0; a count of 0 also gives 0.
    ++index;
    return index >= count ? 0 : index;
}

int MemoViewerRules::previous(int index, int count) {
    --index;
    // Index 0 of 5 becomes -1 and wraps to 4; without pictures the result is 0.
    return index < 0 ? (count > 0 ? count - 1 : 0) : index;
}

MemoViewerRules::AfterDelete MemoViewerRules::afterDelete(const Json::Value& reply, bool replyHasError,
                                                          int imageCount, int currentIndex) {
    AfterDelete after;
    after.imageCount = imageCount;
    after.currentIndex = currentIndex;
    // A failed reply returns the caller's count and position unchanged, with applied still false.
    if (replyHasError || !reply.isObject() || reply.empty()) return after;
    const Json::Value* stat = AccountJson::member(reply, "stat");
    if (!stat || !Utils::isEqual(AccountJson::text(*stat), "OK")) return after;
    after.applied = true;
    if (const Json::Value* count = AccountJson::member(reply, "cnt")) after.imageCount = AccountJson::integer(*count);
    // The only picture was deleted, so there is none left to fetch.
    if (after.imageCount == 1) {
        after.imageCount = 0;
        after.removePicture = true;
        return after;
    }
    if (after.imageCount == after.currentIndex) {
        after.currentIndex -= 1;
        after.imageCount = after.currentIndex;
    } else {
        after.imageCount -= 1;
    }
    after.fetchPicture = true;
    return after;
}

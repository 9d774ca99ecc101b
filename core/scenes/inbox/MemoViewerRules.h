#pragma once

#include <json/value.h>

// The memo viewer's paging and deletion arithmetic, apart from the screen.
class MemoViewerRules {
public:
    MemoViewerRules() = delete;

    // "ALT" answers in a row before the viewer stops asking.
    static constexpr int kMaxAltRetries = 3;

    // The next picture, wrapping to the first after the last.
    static int next(int index, int count);
    // The previous picture, wrapping to the last before the first.
    static int previous(int index, int count);

    struct AfterDelete {
        bool applied = false;       // false: the reply is not a success and changes nothing
        int imageCount = 0;
        int currentIndex = 0;
        bool removePicture = false; // the only picture went
        bool fetchPicture = false;  // show the picture now at currentIndex
    };
    // Applies a delete reply ("stat" "OK", optional "cnt": the number of pictures before the
    // deletion) to the count and position.
    static AfterDelete afterDelete(const Json::Value& reply, bool replyHasError, int imageCount, int currentIndex);
};

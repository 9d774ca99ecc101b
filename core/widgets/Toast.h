#pragma once

#include "widgets/MySprite.h"

#include <string>

// A short notice near the top of the screen: fades in for 0.25 s, stays `duration`
// seconds, fades out for 0.25 s and removes itself.
class Toast : public MySprite {
public:
    // scene null = the active scene; fontSize 0 = 3 % of the window height.
    static engine::RefPtr<Toast> MakeToast(const std::string& text, float duration, engine::Node* scene = nullptr,
                                           float fontSize = 0);

    void removeSelf();
    const std::string& getText() const { return text; }
    const char* kindName() const override { return "Toast"; }

protected:
    Toast() = default;

private:
    std::string text;
};

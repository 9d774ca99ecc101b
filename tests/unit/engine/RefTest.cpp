/*
 * Checks the life of counted objects: owning handles keep the target alive until the last one
 * goes, and weak ones do not. Probe reports its end through a flag that belongs to the test, and
 * so must live longer than the probe.
 */
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

namespace {

class Probe : public engine::Ref {
public:
    explicit Probe(bool* destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

TEST(Ref, HandleOwnsAndReleasesAtLastReference) {
    bool destroyed = false;
    // Only the change against this count matters, as other objects may be alive already.
    auto before = engine::Ref::liveObjectCount();
    {
        engine::RefPtr<Probe> a = engine::makeRef<Probe>(&destroyed);
        EXPECT_EQ(a->referenceCount(), 1);
        {
            engine::RefPtr<Probe> b = a;
            EXPECT_EQ(a->referenceCount(), 2);
        }
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(engine::Ref::liveObjectCount(), before + 1);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(engine::Ref::liveObjectCount(), before);
}

TEST(Ref, WeakHandleClearsWhenTargetDies) {
    bool destroyed = false;
    engine::WeakPtr<Probe> weak;
    engine::WeakPtr<Probe> copy;
    {
        auto strong = engine::makeRef<Probe>(&destroyed);
        weak = strong.get();
        // The copy is made from a weak handle, and it too must be cleared when the target dies.
        copy = weak;
        EXPECT_EQ(weak.get(), strong.get());
        EXPECT_EQ(strong->referenceCount(), 1) << "weak handles must not own";
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
}

} // namespace

/*
 * Follows sound effects and background music through loading, playing, stopping and unloading,
 * using only the engine's own bookkeeping.
 */
#include "engine/audio/AudioEngine.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioEngine, TracksEffectsAndMusicThroughStopAndUnload) {
    engine::AudioEngine audio;
    audio.preloadEffect("click.wav");
    audio.preloadEffect("click.wav");
    audio.preloadEffect("swoosh.wav");
    // Preloading the same name twice counts once.
    EXPECT_EQ(audio.loadedEffectCount(), 2u);
    audio.stopAllEffects();
    EXPECT_TRUE(audio.isEffectLoaded("click.wav"));
    audio.unloadEffect("click.wav");
    EXPECT_FALSE(audio.isEffectLoaded("click.wav"));
    EXPECT_TRUE(audio.isEffectLoaded("swoosh.wav"));
    audio.unloadAllEffects();
    EXPECT_EQ(audio.loadedEffectCount(), 0u);

    audio.playBackgroundMusic("theme.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    // Stopping with false keeps the track name; stopping with true also forgets it, even when
    // nothing is playing any more.
    audio.stopBackgroundMusic(false);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.backgroundMusic(), "theme.mp3");
    audio.stopBackgroundMusic(true);
    EXPECT_EQ(audio.backgroundMusic(), "");
}

} // namespace

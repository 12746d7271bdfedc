#pragma once
// A tiny scene for the sound controller: one canvas with the three settings
// switches (a button with an icon image each), the audio scene built on top
// with recording audio and haptics, and a settings store that outlives the
// engine so that building a second scene on it is a restart of the game.
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace j36::test {

/// Forwards to a MemoryStore owned by the test, which survives the engine.
class SharedStore : public eng::Store {
public:
    explicit SharedStore(eng::MemoryStore& s) : s_(s) {}
    std::int32_t getInt(const std::string& k, std::int32_t absent) const override { return s_.getInt(k, absent); }
    void setInt(const std::string& k, std::int32_t v) override { s_.setInt(k, v); }
    std::string getString(const std::string& k, const std::string& absent) const override {
        return s_.getString(k, absent);
    }
    void setString(const std::string& k, const std::string& v) override { s_.setString(k, v); }
    int commitFrame() override { return s_.commitFrame(); }
    std::vector<eng::StoreEntry> entries() const override { return s_.entries(); }

private:
    eng::MemoryStore& s_;
};

struct Switch {
    eng::Button* button = nullptr;
    eng::Image* icon = nullptr;
};

/// One run of the game's audio part. Construction builds the scene and runs
/// the first frame (scene start).
class AudioScene {
public:
    explicit AudioScene(eng::MemoryStore& store, bool withSwitches = true);

    eng::Engine engine;
    eng::RecordingAudio* audio = nullptr;
    eng::RecordingHaptics* haptics = nullptr;
    Switch sound, music, haptic;

    /// Presses and releases the pointer over a button, as a finger would.
    void tap(const Switch& s);
    /// Clips and haptics played since the last call.
    std::vector<std::string> takeClips();
    std::vector<eng::HapticPreset> takeHaptics();
};

/// Whether an icon shows the controller's On picture (false for Off; fails the test for neither).
bool showsOn(const eng::Image* icon);

}  // namespace j36::test

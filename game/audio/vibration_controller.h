#pragma once
// The haptic presets the game can ask for, by the names its callers use.
// Each operation plays one preset once through the engine's haptics service
// (a device rumble where one exists, else nothing). It does not look at the
// player's haptics switch: GameSoundManager decides whether to call it.
// Main thread only.
#include "engine/scene/component.h"

namespace eng {
class Haptics;
}

namespace j36 {

class VibrationController : public eng::Component {
public:
    /// The one wrapper; set when it is created, cleared when it goes.
    static VibrationController* Instance;

    void awake() override;
    ~VibrationController() override;

    void OnLevelClear();      ///< success notification
    void OnLevelFailed();     ///< failure notification
    void OnHeavyFrequency();  ///< warning notification
    void Frequency_A();       ///< rigid impact
    void Frequency_B();       ///< selection
    void Frequency_C();       ///< light impact
    void Frequency_D();       ///< medium impact
    void Frequency_E();       ///< soft impact
    void Frequency_F();       ///< heavy impact

private:
    /// The preset player. Looked up on each play rather than kept, so a
    /// haptics backend installed after the scene is built is the one used.
    eng::Haptics& DemoManager() const;
};

}  // namespace j36

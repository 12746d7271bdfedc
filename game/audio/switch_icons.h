#pragma once
// The two icon pictures of the settings switches: a rounded toggle with its
// knob to the right on a green track (on) or to the left on a grey track (off).
#include "engine/render/picture.h"

namespace j36 {

/// Icon of a switch; `height` pixels high and 5/3 as wide.
eng::Sprite makeSwitchIcon(bool on, int height = 90);

}  // namespace j36

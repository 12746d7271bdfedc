#pragma once
// The browser's install offer behind eng::InstallOffer: the page keeps the
// beforeinstallprompt event it was given (window.j36Install), and ask()
// shows the browser's own question. Main thread only.
#include "engine/app/install_offer.h"

namespace eng {

class WebInstall : public InstallOffer {
public:
    bool offered() const override;
    void ask() override;
};

}  // namespace eng

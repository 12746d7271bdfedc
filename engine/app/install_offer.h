#pragma once
// The platform's offer to install the game as an app (a browser's "add to
// home screen" question, which it makes available only now and then). Null
// where there is none. Main thread only.
namespace eng {

class InstallOffer {
public:
    virtual ~InstallOffer() = default;
    /// Whether the platform would ask the player now.
    virtual bool offered() const = 0;
    /// Asks the player (the platform's own question); the offer is used up.
    virtual void ask() = 0;
};

InstallOffer* installOffer();
/// Set by the platform's main (and tests); not owned.
void setInstallOffer(InstallOffer* o);

}  // namespace eng

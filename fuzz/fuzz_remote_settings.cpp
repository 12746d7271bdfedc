// The remote settings document as a server (or anyone between) could send it,
// and the "ads" section of the game's own settings file.
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/ads/ads_settings.h"
#include "game/ads/api_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        eng::log::setQuiet(true);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    std::optional<j36::AdsData> d = j36::readAdsData(text, why);
    if (!d && why.empty()) j36fuzz::broken("an unreadable document without a reason");
    j36::AdsSettings s = j36::readAdsSettings(text, "fuzz.json");
    if (s.network.fill < 0 || s.network.fill > 1) j36fuzz::broken("a fill rate outside 0..1 was taken");
    return 0;
}

/*
 * Translates consent statuses to and from text through one table indexed by enum value.
 */
#include "engine/ads/consent_sdk.h"

namespace eng::ads {

namespace {
// Must keep ConsentStatus order: index 2 is Required.
constexpr const char* kNames[] = {"unknown", "not-required", "required", "obtained"};
}

std::optional<ConsentStatus> consentStatusFromName(const std::string& name) {
    for (int i = 0; i < 4; ++i)
        if (name == kNames[i]) return ConsentStatus(i);
    return std::nullopt;
}

const char* consentStatusName(ConsentStatus s) {
    const int i = int(s);
    // A cast value such as 7 would index past the table.
    return i >= 0 && i < 4 ? kNames[i] : "unknown";
}

}  // namespace eng::ads

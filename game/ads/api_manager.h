#pragma once
// The remote settings: one small JSON document fetched at every start that
// switches advertising on or off as a whole and per kind. Every advertising
// decision in the game reads `ApiManager::instance->adsData`.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"

namespace eng {
class Node;
}

namespace j36 {

/// The settings record; its fields are also the document's keys.
struct AdsData {
    bool ads = false;             ///< master switch
    bool banner = false;          ///< the bottom banner may be shown (with ads)
    bool inter = false;           ///< interstitials may be shown (with ads)
    std::string policy;           ///< privacy-policy address; only logged (empty = absent)
    bool video = false;           ///< rewarded advertisements may be shown (with ads)
    bool level_complete = false;  ///< an interstitial before the next level after a win (with ads)
    std::string packs;            ///< address of the pack list (more puzzles to download); empty = none
    bool operator==(const AdsData&) const = default;
};

/// Reads a settings document. It must be one JSON object; the keys above are
/// matched by exact name, a missing key keeps the default of a new record,
/// other keys are ignored; "policy" may also be null (absent). Anything else
/// (not JSON, not an object, a known key of another type) is unreadable:
/// nullopt, and `why` says what was wrong. A number too large to read
/// (1e999) in a key the game does not read is ignored with that key. A key
/// given twice counts with its last value; `warning`, when given, then holds
/// one line naming the keys (else it is emptied).
std::optional<AdsData> readAdsData(std::string_view body, std::string& why, std::string* warning = nullptr);

class ApiManager : public eng::Component {
public:
    static ApiManager* instance;

    AdsData adsData;                   ///< the current settings (editor values until a document is read)
    std::vector<eng::Node*> obgList;   ///< objects that exist only with advertising
    bool Isadd = false;

    /// The gates the rest of the game applies; each reads adsData when asked.
    bool is_banner() const { return adsData.ads && adsData.banner; }
    bool is_inter() const { return adsData.ads && adsData.inter; }
    bool is_videoAd() const { return adsData.ads && adsData.video; }
    bool is_level_complete() const { return adsData.ads && adsData.level_complete; }

    // --- settings (set by the scene builder) --------------------------------------------
    std::string remoteSettingsUrl;
    /// A document longer than this is unreadable (the HTTP client's own cap is the platform's).
    std::size_t maxDocumentBytes = 16 * 1024;

    /// The fetch routine: one GET, then the record, the log lines, the ad
    /// controller and obgList. Started once, at scene start.
    eng::Routine GetDataFromAPI();
    /// The fetch has finished, whatever its outcome.
    bool fetchFinished() const { return fetchFinished_; }

    void awake() override;
    void start() override;
    ~ApiManager() override;

private:
    void apply(const AdsData& data);
    bool fetchFinished_ = false;
};

}  // namespace j36

// The pack list as a host (or anyone between) could send it: the packs it
// offers, its daily list, and the addresses read against it.
#include <algorithm>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/data/daily.h"
#include "game/data/pack_list.h"

// Uses each input twice: as a whole pack list, then as a reference resolved against two bases. The
// second part runs even when the list was rejected.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        eng::log::setQuiet(true);
        return true;
    }();
    (void)quiet;
    // A view of the fuzzer's bytes, with no terminating zero, so the readers must go by its
    // length.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    std::optional<j36::PackList> list = j36::readPackList(text, why);
    if (!list && why.empty()) j36fuzz::broken("an unreadable list without a reason");
    if (list) {
        for (const j36::HostedPack& p : list->packs) {
            if (!j36::safePackId(p.id)) j36fuzz::broken("a pack id that is no safe folder name was taken");
            if (p.bytes > j36::kMaxHostedPackBytes) j36fuzz::broken("a pack over the size limit was taken");
            // Files of 300 and 700 bytes need a pack size of exactly 1000; a pack without files
            // must state 0.
            std::int64_t sum = 0;
            for (const j36::HostedFile& f : p.files) {
                if (!j36::safePackPath(f.path)) j36fuzz::broken("a file path that is no plain relative path was taken");
                sum += f.bytes;
            }
            if (sum != p.bytes) j36fuzz::broken("a pack whose files do not add up to its size was taken");
        }
        std::vector<std::string> problems;
        const j36::DailyList daily = j36::readDailyList(list->daily, problems);
        // Holds the latest day met for each picture, so a repeat is measured from the one just
        // before it, not from the first.
        std::map<std::string, std::int64_t> last;
        for (const auto& [day, name] : daily) {
            if (auto it = last.find(name); it != last.end() && day - it->second < j36::kDailyGapDays)
                j36fuzz::broken("a daily picture came back within the gap");
            last[name] = day;
        }
    }
    // Any text as a reference, against a host's address and against a path beside the page.
    for (const char* base : {"https://cdn.example/game/puzzle_link.json", "assets/remote/puzzle_link.json"}) {
        const std::string url = j36::resolvePackAddress(base, text);
        if (!url.empty() && !j36::packAddressAllowed(url)) j36fuzz::broken("a resolved address that is not allowed");
        if (url.find("://") == std::string::npos) {
            // An escape such as %2e%2e would hide a climb from the segment check below, which
            // compares plain text.
            if (url.find('%') != std::string::npos) j36fuzz::broken("a relative address with an escape");
            // Checks whole segments: "a/../b" fails at its second one, while "a..b" passes. After
            // the last segment, end is the length, so at moves past it and the loop stops.
            for (std::size_t at = 0, end; at <= url.size(); at = end + 1) {
                end = std::min(url.find('/', at), url.size());
                if (url.compare(at, end - at, "..") == 0) j36fuzz::broken("a relative address climbing out of its folder");
            }
        }
    }
    return 0;
}

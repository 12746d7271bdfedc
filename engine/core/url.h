#pragma once
// Web addresses that come from outside (the remote settings document) and
// are handed to the system browser.
#include <string>
#include <string_view>

namespace eng {

/// True for a well-formed https address the browser may be given: the
/// scheme https (any case), "://", a host of letters, digits, dots and
/// hyphens (DNS labels) or a bracketed IPv6 address, an optional port of 1 to
/// 65535, then an optional path, query and fragment of printable ASCII URL
/// characters with well-formed %HH escapes. Refused: anything else, and in
/// particular spaces, controls, non-ASCII bytes, user names before the host
/// ("https://a.example@b.example" shows one site and opens another) and
/// addresses over 2048 bytes. When refused, `why` (if given) says why.
bool isOpenableUrl(std::string_view url, std::string* why = nullptr);

}  // namespace eng

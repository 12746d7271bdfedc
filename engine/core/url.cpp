/*
 * Decides whether an address may go to the browser by narrowing it step by step: length and bytes
 * first, then the scheme, then the authority split into host and port, and last the path, query
 * and fragment. The order matters, because later steps rely on what earlier ones have ruled out.
 * Every failure leaves through refuse, which gives the reason, and nothing is rewritten or
 * repaired.
 */
#include "engine/core/url.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace eng {

namespace {

// Returns false so that a check can set the reason and leave in one statement; a null why is
// skipped.
bool refuse(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isAlnum(char c) {
    const auto u = static_cast<unsigned char>(c);
    // The bound keeps this to ASCII whatever the C locale counts as a letter.
    return u < 0x80 && std::isalnum(u);
}

bool validHostName(std::string_view host) {
    // "a.example." passes, while "a.." still ends in a dot after this and fails on its empty last
    // label.
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);  // the root label, legal once at the end
    if (host.empty() || host.size() > 253) return false;
    std::size_t start = 0;
    for (;;) {
        // find gives npos at the last label; min turns that into the end of the host, which ends
        // the loop below.
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!isAlnum(c) && c != '-') return false;
        if (dot == host.size()) return true;
        start = dot + 1;
    }
}

bool validIpv6(std::string_view inside) {
    if (inside.size() < 2 || inside.size() > 45) return false;
    for (char c : inside)
        if (!isHex(c) && c != ':' && c != '.') return false;
    // A colon is required, so "::1" passes and "12.3" does not.
    return inside.find(':') != std::string_view::npos;
}

}  // namespace

bool isOpenableUrl(std::string_view url, std::string* why) {
    if (url.size() > 2048) return refuse(why, "it is longer than 2048 bytes");
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // From here on each byte is 0x21 to 0x7E, which the strchr test at the end depends on.
        if (u <= 0x20 || u >= 0x7F) return refuse(why, "it holds a space, a control or a non-ASCII byte");
    }
    constexpr std::string_view kScheme = "https://";
    if (url.size() < kScheme.size()) return refuse(why, "it is not an https address");
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return refuse(why, "it is not an https address");

    const std::string_view rest = url.substr(kScheme.size());
    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    // substr throws when given npos, so an address with no tail needs its own case.
    const std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (authority.find('@') != std::string_view::npos) return refuse(why, "it names a user before the host");

    std::string_view host = authority, port;
    // Brackets are handled first because the colons inside them would be mistaken for the port
    // separator. "[::1]:443" gives the host "[::1]" and the port "443".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || !validIpv6(authority.substr(1, close - 1)))
            return refuse(why, "its host is not a well-formed IPv6 address");
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return refuse(why, "its host is not well-formed");
            port = after.substr(1);
            if (port.empty()) return refuse(why, "its port is empty");
        }
    } else {
        // Splits at the first colon, so in "a:1:2" the port is "1:2" and fails the digit test.
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return refuse(why, "its port is empty");
        }
        if (!validHostName(host)) return refuse(why, "its host is not a well-formed name");
    }
    if (!port.empty()) {
        // Five digits keep value at 99999 or less, so the sum cannot overflow.
        if (port.size() > 5) return refuse(why, "its port is not a number from 1 to 65535");
        unsigned value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return refuse(why, "its port is not a number from 1 to 65535");
            value = value * 10 + unsigned(c - '0');
        }
        if (value == 0 || value > 65535) return refuse(why, "its port is not a number from 1 to 65535");
    }

    // Path, query and fragment: RFC 3986's unreserved, sub-delims, ":@/?" and
    // "%" escapes; one "#" at most.
    static const char kAllowed[] = "-._~!$&'()*+,;=:@/?";
    bool sawFragment = false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        if (c == '%') {
            // Both digits must lie inside the tail: "%4" at the very end is refused before tail[i
            // + 2] is read.
            if (i + 2 >= tail.size() || !isHex(tail[i + 1]) || !isHex(tail[i + 2])) return refuse(why, "it holds a broken % escape");
            i += 2;
        } else if (c == '#') {
            if (sawFragment) return refuse(why, "it holds a second #");
            // strchr also matches the terminating zero, but a zero byte was already refused at the
            // top.
            sawFragment = true;
        } else if (!isAlnum(c) && std::strchr(kAllowed, c) == nullptr) {
            return refuse(why, "it holds a character an address may not");
        }
    }
    return true;
}

}  // namespace eng

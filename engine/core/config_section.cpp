/*
 * Reads typed settings out of one parsed JSON object into variables that already hold their
 * defaults. Each getter looks its key up through find(), writes the output only once the value has
 * passed its checks, and sends a rejected value to bad(), which builds the message. child()
 * narrows to a nested object, extending the path and passing on the same source name and error
 * list. Sections keep pointers into the JSON document and a reference to the source string, so
 * both must outlive them.
 */
#include "engine/core/config_section.h"

#include <sstream>

#include "engine/core/log.h"

namespace eng {

using json = nlohmann::json;

namespace {

// Stream formatting keeps limits short in messages: 0.5 prints as "0.5", where std::to_string
// would give "0.500000".
std::string num(double d) {
    std::ostringstream s;
    s << d;
    return s.str();
}

}  // namespace

bool parseHexColor(const std::string& s, Color& out) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    // Alpha starts at 255, so the six-digit form comes out opaque.
    unsigned v[4] = {0, 0, 0, 255};
    // Digits sit at i+1 and i+2, which steps over the '#': "#6C5CE7" gives 6C = 108, 5C = 92, E7 =
    // 231, and i = 6 ends the loop.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned byte = 0;
        for (int k = 1; k <= 2; ++k) {
            char c = s[i + std::size_t(k)];
            byte <<= 4;
            if (c >= '0' && c <= '9') byte |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') byte |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') byte |= unsigned(c - 'A' + 10);
            else return false;
        }
        v[i / 2] = byte;
    }
    out = Color::rgb8(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
    return true;
}

ConfigSection::ConfigSection(const json* obj, std::string path, const std::string& source,
                             std::vector<std::string>* errors)
    : obj_(obj && obj->is_object() ? obj : nullptr), path_(std::move(path)), source_(source), errors_(errors) {}

ConfigSection ConfigSection::child(const char* key) const {
    const json* v = find(key);
    if (v && !v->is_object()) {
        bad(key, "should be an object");
        // Reported once here; with a null object the child's own getters then stay silent.
        v = nullptr;
    }
    return ConfigSection(v, path_ + "." + key, source_, errors_);
}

void ConfigSection::get(const char* key, bool& out) const {
    if (const json* v = find(key)) {
        if (v->is_boolean()) out = v->get<bool>();
        else bad(key, "should be true or false");
    }
}

void ConfigSection::get(const char* key, std::string& out) const {
    if (const json* v = find(key)) {
        if (v->is_string()) out = v->get<std::string>();
        else bad(key, "should be a string");
    }
}

void ConfigSection::get(const char* key, double& out, double lo, double hi) const {
    if (const json* v = find(key)) {
        if (v->is_number() && v->get<double>() >= lo && v->get<double>() <= hi) out = v->get<double>();
        else bad(key, "should be a number from " + num(lo) + " to " + num(hi));
    }
}

void ConfigSection::get(const char* key, std::size_t& out, std::size_t lo, std::size_t hi) const {
    if (const json* v = find(key)) {
        // The parser stores non-negative whole numbers as unsigned, so -1 and 2.0 are both
        // refused.
        if (v->is_number_unsigned() && v->get<std::size_t>() >= lo && v->get<std::size_t>() <= hi)
            out = v->get<std::size_t>();
        else bad(key, "should be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    }
}

void ConfigSection::get(const char* key, int& out, int lo, int hi) const {
    const json* v = find(key);
    if (!v) return;
    if (!v->is_number_integer()) return bad(key, "is not a whole number");
    const long long n = v->get<long long>();
    if (n < lo || n > hi) return bad(key, "is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    out = int(n);
}

void ConfigSection::get(const char* key, std::vector<std::string>& out) const {
    const json* v = find(key);
    if (!v) return;
    bool ok = v->is_array();
    // Every element is checked before the output is cleared, so one bad entry keeps the whole
    // default list. An empty array passes and empties it.
    if (ok)
        for (const json& e : *v) ok = ok && e.is_string();
    if (!ok) return bad(key, "should be a list of strings");
    out.clear();
    for (const json& e : *v) out.push_back(e.get<std::string>());
}

void ConfigSection::get(const char* key, Color& out) const {
    const json* v = find(key);
    if (!v) return;
    Color c;
    if (!v->is_string() || !parseHexColor(v->get<std::string>(), c))
        return bad(key, "is not a colour like \"#6C5CE7\"");
    out = c;
}

const json* ConfigSection::find(const char* key) const {
    if (!obj_) return nullptr;
    auto it = obj_->find(key);
    // A key holding JSON null is still found, so getters report it as a wrong type, not as
    // missing.
    return it == obj_->end() ? nullptr : &*it;
}

void ConfigSection::bad(const char* key, const std::string& problem) const {
    std::string line = source_ + ": " + path_ + "." + key + " " + problem + "; using the default";
    log::error(line);
    // The collected copy is the full line, without the escaping and length limit the log applies.
    if (errors_) errors_->push_back(line);
}

}  // namespace eng

/*
 * Saves bytes through a temporary link, and turns the browser's asynchronous file picker into a
 * single C++ callback. choose() parks the callback in g_waiting under a fresh id and returns at
 * once. When the picker closes, the page script hands that id back to j36_files_chosen, which
 * takes the callback out of the map and runs it. A cancelled picker goes the same way with an
 * empty list.
 */
#include "engine/platform/web/web_files.h"

#include <emscripten/emscripten.h>

#include <map>
#include <sstream>

#include "engine/core/log.h"

namespace eng {

namespace {

std::map<int, std::function<void(std::vector<std::string>)>> g_waiting;
int g_next = 1;

EM_JS(int, j36_offer_download, (const char* name, const char* type, const char* data, int bytes), {
    try {
        // slice() copies the bytes out of the wasm heap, so the blob does not depend on the
        // caller's string after this returns.
        const blob = new Blob([HEAPU8.slice(data, data + bytes)], {type: UTF8ToString(type)});
        const a = document.createElement("a");
        a.href = URL.createObjectURL(blob);
        a.download = UTF8ToString(name);
        document.body.appendChild(a);
        a.click();
        a.remove();
        // Revoked a minute later, not at once: the browser may still be reading the URL after
        // click() returns.
        setTimeout(() => URL.revokeObjectURL(a.href), 60000);
        return 1;
    } catch (e) {
        console.error("jigsaw36: download refused: " + e);
        return 0;
    }
});

// The chosen files are read, written under /tmp/chosen/ and their paths
// (one a line) handed to j36_files_chosen(id, paths).
EM_JS(void, j36_choose_files, (int id, const char* acceptPtr, int multiple), {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = UTF8ToString(acceptPtr);
    input.multiple = !!multiple;
    input.style.display = "none";
    document.body.appendChild(input);
    let answered = false;
    const answer = (paths) => {
        if (answered) return;
        answered = true;
        input.remove();
        const text = paths.join("\n");
        const n = lengthBytesUTF8(text) + 1;
        const p = _malloc(n);
        stringToUTF8(text, p, n);
        Module._j36_files_chosen(id, p);
        _free(p);
    };
    input.addEventListener("cancel", () => answer([]));
    input.addEventListener("change", async () => {
        const files = Array.from(input.files || []);
        const paths = [];
        try { FS.mkdir("/tmp/chosen"); } catch (e) {}
        const stamp = Date.now().toString(36);
        for (let i = 0; i < files.length; ++i) {
            const f = files[i];
            // A folder of its own keeps the file's own name (a picture's name becomes its puzzle's).
            const safe = Array.from(f.name || "file").map((c) => (c === "/" || c < " " ? "_" : c)).join("").slice(-120) || "file";
            // The index keeps equal names in one choice apart: two files called a.png go to
            // <stamp>-0/a.png and <stamp>-1/a.png.
            const dir = "/tmp/chosen/" + stamp + "-" + i;
            const path = dir + "/" + safe;
            try {
                FS.mkdir(dir);
                FS.writeFile(path, new Uint8Array(await f.arrayBuffer()));
                // Reached only once the write succeeded, so a file that fails is left out and the
                // others still arrive.
                paths.push(path);
            } catch (e) {
                console.error("jigsaw36: cannot read the chosen file " + f.name + ": " + e);
            }
        }
        answer(paths);
    });
    input.click();
});

}  // namespace

bool WebFiles::offer(const std::string& name, const std::string& mimeType, const std::string& bytes) {
    if (j36_offer_download(name.c_str(), mimeType.c_str(), bytes.data(), int(bytes.size()))) return true;
    log::error("Cannot save " + name + ": the browser refused the download");
    return false;
}

void WebFiles::choose(const std::string& accept, bool multiple, std::function<void(std::vector<std::string>)> done) {
    const int id = g_next++;
    // Stored before the page is asked, so an answer finds its callback.
    g_waiting[id] = std::move(done);
    j36_choose_files(id, accept.c_str(), multiple ? 1 : 0);
}

}  // namespace eng

extern "C" EMSCRIPTEN_KEEPALIVE void j36_files_chosen(int id, const char* paths) {
    auto it = eng::g_waiting.find(id);
    if (it == eng::g_waiting.end()) return;
    auto done = std::move(it->second);
    // Erased before the callback runs, so it runs once and may itself call choose().
    eng::g_waiting.erase(it);
    std::vector<std::string> out;
    std::istringstream in(paths ? paths : "");
    // "a\nb" gives two paths; the empty text of a cancel gives none, and done still runs.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    if (done) done(std::move(out));
}

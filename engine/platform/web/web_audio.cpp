#include "engine/platform/web/web_audio.h"

#include <emscripten/emscripten.h>

namespace eng {

namespace {

// The page side: one AudioContext, decoded buffers by name, the music on a
// looping source through its own gain node.
EM_JS(void, j36_audio_setup, (), {
    if (Module.j36Audio) return;
    const A = Module.j36Audio = {ctx: null, clips: {}, wanted: {}, music: null, musicUrl: "", musicGain: null,
                                 musicVolume: 1, muted: false, playing: false, source: null, musicFetched: false};
    const url = (path) => {
        let s = path;
        while (s.startsWith("/")) s = s.substring(1);
        return s;
    };
    // Sounds and music come at a low priority: a level's picture asked for
    // at the same touch goes first.
    A.decode = (u) => fetch(u, {priority: "low"}).then((r) => {
        if (!r.ok) throw new Error("HTTP " + r.status);
        return r.arrayBuffer();
    }).then((b) => A.ctx.decodeAudioData(b));
    A.fetchMusic = () => {
        if (A.musicFetched || !A.musicUrl || !A.ctx) return;
        A.musicFetched = true;
        A.decode(A.musicUrl).then((buf) => { A.music = buf; A.startMusic(); })
            .catch((e) => console.warn("jigsaw36: music could not be decoded: " + e));
    };
    A.startMusic = () => {
        if (!A.ctx || !A.music || !A.playing || A.source) return;
        A.musicGain = A.ctx.createGain();
        A.musicGain.gain.value = A.muted ? 0 : A.musicVolume;
        A.musicGain.connect(A.ctx.destination);
        A.source = A.ctx.createBufferSource();
        A.source.buffer = A.music;
        A.source.loop = true;
        A.source.connect(A.musicGain);
        A.source.start();
    };
    // Browsers let sound start only inside a touch or click. Making the
    // context is slow (tens of milliseconds on a phone, more in some
    // browsers): it is made as the finger goes down, while the press lasts,
    // and only resumed when it lifts, so a tap's release does not wait on it.
    A.prepare = () => {
        if (!A.ctx) {
            const Ctx = window.AudioContext || window.webkitAudioContext;
            if (!Ctx) return;
            A.ctx = new Ctx();
            for (const name in A.wanted) {
                const n = name;
                A.decode(A.wanted[n]).then((buf) => { A.clips[n] = buf; })
                    .catch((e) => console.warn("jigsaw36: sound " + n + " could not be decoded: " + e));
            }
            A.fetchMusic();
        }
    };
    A.unlock = () => {
        A.prepare();
        if (!A.ctx) return;
        if (A.ctx.state === "suspended" && !document.hidden && !Module.j36Stopped) A.ctx.resume();
    };
    A.url = url;
    // Hidden tab, or a tab that stopped because another one plays: no music.
    document.addEventListener("visibilitychange", () => {
        if (!A.ctx) return;
        if (document.hidden || Module.j36Stopped) A.ctx.suspend(); else A.ctx.resume();
    });
});

// Notes the clip for unlock and, if the context is already there, decodes it now, so a clip loads
// in either order of events.
EM_JS(void, j36_audio_clip, (const char* name, const char* path), {
    const A = Module.j36Audio;
    const n = UTF8ToString(name), u = A.url(UTF8ToString(path));
    A.wanted[n] = u;
    if (A.ctx) A.decode(u).then((buf) => { A.clips[n] = buf; })
        .catch((e) => console.warn("jigsaw36: sound " + n + " could not be decoded: " + e));
});

// A buffer source can be started once, so each play builds its own source and gain, which lets the
// same clip overlap itself.
EM_JS(void, j36_audio_play, (const char* name, float volume), {
    const A = Module.j36Audio;
    const buf = A.clips[UTF8ToString(name)];
    if (!A.ctx || !buf || A.ctx.state !== "running") return;
    const g = A.ctx.createGain();
    g.gain.value = volume;
    g.connect(A.ctx.destination);
    const s = A.ctx.createBufferSource();
    s.buffer = buf;
    s.connect(g);
    s.start();
});

// The timer serves a path set after unlock has run; if both routes reach fetchMusic, its
// musicFetched flag lets just the first one through.
EM_JS(void, j36_audio_music, (const char* path), {
    const A = Module.j36Audio;
    A.musicUrl = A.url(UTF8ToString(path));
    // Not needed for the home screen: fetched once sound can start, or a little later.
    setTimeout(() => { if (A.ctx) A.fetchMusic(); }, 4000);
});

// May be called repeatedly: startMusic returns while a source exists, so a second loop can't start
// on top of the first.
EM_JS(void, j36_audio_music_state, (int playing, float volume, int muted), {
    const A = Module.j36Audio;
    A.playing = !!playing;
    A.volume_ = volume;
    A.muted = !!muted;
    if (A.musicGain) A.musicGain.gain.value = A.muted ? 0 : A.musicVolume;
    A.startMusic();
});

// Browsers refuse vibration until the user has interacted with the page, hence the activation
// check.
EM_JS(void, j36_vibrate, (int ms), {
    if (navigator.vibrate && navigator.userActivation && navigator.userActivation.hasBeenActive) navigator.vibrate(ms);
});

}  // namespace

// True means the request was made, not that the clip exists: a failed download or decode shows up
// later as a console warning.
bool WebAudio::loadClip(const std::string& name, const std::string& path) {
    j36_audio_setup();
    j36_audio_clip(name.c_str(), path.c_str());
    return true;
}

void WebAudio::playOneShot(const std::string& name, float volume) { j36_audio_play(name.c_str(), volume); }

bool WebAudio::loadMusic(const std::string& path) {
    j36_audio_setup();
    j36_audio_music(path.c_str());
    return true;
}

void WebAudio::playMusic(float volume) {
    if (playing_) return;
    playing_ = true;
    volume_ = volume;
    j36_audio_music_state(1, volume, muted_);
}

// May come before any load, so it sets the page state up itself; muted_ is kept for a later
// playMusic.
void WebAudio::setMusicMuted(bool muted) {
    muted_ = muted;
    j36_audio_setup();
    j36_audio_music_state(playing_, volume_, muted_);
}

void WebHaptics::play(HapticPreset preset) {
    const RumblePulse p = rumbleFor(preset);
    // A zero pulse is skipped because vibrate(0) would cancel a vibration still running.
    if (p.ms > 0) j36_vibrate(int(p.ms));
}

}  // namespace eng

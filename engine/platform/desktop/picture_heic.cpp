// HEIC (and the other HEIF pictures phones save) on libheif: the primary
// picture, turned and mirrored as its container says, then through the row
// sink to the size asked for. The library holds the decoded picture whole
// while the rows are taken.
#include <libheif/heif.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/desktop/picture_decoders.h"
#include "engine/platform/desktop/shared_library.h"

namespace eng::desktopdecode {

namespace {

// The functions of libheif this decoder calls. The library (with its HEVC and
// AV1 codecs) is opened by the first HEIF picture, not when the program starts.
#define J36_HEIF_FUNCTIONS(F) \
    F(context_alloc, heif_context_alloc) \
    F(context_free, heif_context_free) \
    F(context_get_primary_image_handle, heif_context_get_primary_image_handle) \
    F(context_read_from_memory_without_copy, heif_context_read_from_memory_without_copy) \
    F(context_set_maximum_image_size_limit, heif_context_set_maximum_image_size_limit) \
    F(decode_image, heif_decode_image) \
    F(decoding_options_alloc, heif_decoding_options_alloc) \
    F(decoding_options_free, heif_decoding_options_free) \
    F(image_get_bits_per_pixel_range, heif_image_get_bits_per_pixel_range) \
    F(image_get_height, heif_image_get_height) \
    F(image_get_plane_readonly, heif_image_get_plane_readonly) \
    F(image_get_width, heif_image_get_width) \
    F(image_handle_get_height, heif_image_handle_get_height) \
    F(image_handle_get_width, heif_image_handle_get_width) \
    F(image_handle_release, heif_image_handle_release) \
    F(image_release, heif_image_release)

struct HeifApi {
    J36_HEIF_FUNCTIONS(J36_LIBRARY_FIELD)
};
#define J36_HEIF_SYMBOL(member, symbol) J36_LIBRARY_SYMBOL(HeifApi, member, symbol)

/// libheif, opened once (any thread); nullptr (after one log line) when it is not installed.
const HeifApi* openHeif() {
    return openLibraryOnce<HeifApi>(J36_HEIF_SONAME, {J36_HEIF_FUNCTIONS(J36_HEIF_SYMBOL)}, "HEIF pictures cannot be opened");
}

struct Held {
    explicit Held(const HeifApi* api) : heif(api) {}
    const HeifApi* heif;
    heif_context* ctx = heif->context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    heif_decoding_options* options = heif->decoding_options_alloc();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (image) heif->image_release(image);
        if (handle) heif->image_handle_release(handle);
        if (options) heif->decoding_options_free(options);
        heif->context_free(ctx);
    }
};

std::string failed(const heif_error& e) {
    return std::string("it cannot be decoded (") + (e.message && *e.message ? e.message : "no reason given") + ")";
}

}  // namespace

namespace {

/// What a decode sends back from its process: a header, then the reason
/// (failed) or the rows, four bytes a pixel, with no padding.
struct Reply {
    std::int32_t ok = 0, width = 0, height = 0, whyBytes = 0;
};

bool writeAll(int fd, const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t k = ::write(fd, c, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        c += k;
        n -= std::size_t(k);
    }
    return true;
}

bool readAll(int fd, void* p, std::size_t n) {
    char* c = static_cast<char*>(p);
    while (n > 0) {
        const ssize_t k = ::read(fd, c, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        c += k;
        n -= std::size_t(k);
    }
    return true;
}

/// The decode itself, in the child: libheif and plain memory only (no
/// lock another thread of the parent may have held at the fork).
void decodeInChild(const HeifApi* heif, const std::uint8_t* data, std::size_t size, int fd) {
    Reply r;
    std::string why;
    Held h(heif);
    heif_error e{};
    const std::uint8_t* px = nullptr;
    int stride = 0;
    if (!h.ctx || !h.options) {
        why = "the decoder cannot start";
    } else {
        heif->context_set_maximum_image_size_limit(h.ctx, picturefmt::kMaxSide);
        e = heif->context_read_from_memory_without_copy(h.ctx, data, size, nullptr);
        if (!e.code) e = heif->context_get_primary_image_handle(h.ctx, &h.handle);
        if (!e.code && !picturefmt::checkSize(heif->image_handle_get_width(h.handle),
                                              heif->image_handle_get_height(h.handle), why)) {
        } else if (e.code) {
            why = failed(e);
        } else if ((e = heif->decode_image(h.handle, &h.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                                           h.options)).code) {
            why = failed(e);
        } else {
            r.width = heif->image_get_width(h.image, heif_channel_interleaved);
            r.height = heif->image_get_height(h.image, heif_channel_interleaved);
            px = heif->image_get_plane_readonly(h.image, heif_channel_interleaved, &stride);
            if (!px || r.width <= 0 || r.height <= 0 || stride < r.width * 4 ||
                heif->image_get_bits_per_pixel_range(h.image, heif_channel_interleaved) != 8)
                why = "its colours cannot be read";
            else if (picturefmt::checkSize(r.width, r.height, why))
                r.ok = 1;
        }
    }
    r.whyBytes = r.ok ? 0 : std::int32_t(why.size());
    if (!writeAll(fd, &r, sizeof r)) return;
    if (!r.ok) {
        writeAll(fd, why.data(), why.size());
        return;
    }
    for (int y = 0; y < r.height; ++y)
        if (!writeAll(fd, px + std::size_t(y) * std::size_t(stride), std::size_t(r.width) * 4)) return;
}

}  // namespace

// libheif stops the whole process (a failed assertion) on some damaged
// files, so each file is decoded in a child process of its own and the rows
// come back through a pipe; a child that dies refuses the file, and the game
// goes on.
std::shared_ptr<Picture> decodeHeic(const std::uint8_t* data, std::size_t size, int maxSide, std::string& why) {
    const HeifApi* heif = openHeif();
    if (!heif) {
        why = "the HEIF decoder is not installed";
        return nullptr;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        why = "the decoder cannot start";
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        why = "the decoder cannot start";
        return nullptr;
    }
    if (pid == 0) {
        // The child dies of its own faults plainly: no handler of the
        // parent's (a crash reporter's, a sanitizer's) runs in it.
        for (const int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(sig, SIG_DFL);
        ::close(fds[0]);
        decodeInChild(heif, data, size, fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    Reply r;
    bool whole = readAll(fds[0], &r, sizeof r);
    std::vector<std::uint8_t> rows;
    std::string said;
    if (whole && !r.ok && r.whyBytes > 0 && r.whyBytes < 4096) {
        said.resize(std::size_t(r.whyBytes));
        whole = readAll(fds[0], said.data(), said.size());
    } else if (whole && r.ok) {
        whole = picturefmt::checkSize(r.width, r.height, why);
        if (whole) {
            rows.resize(std::size_t(r.width) * std::size_t(r.height) * 4);
            whole = readAll(fds[0], rows.data(), rows.size());
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (why.empty()) why = "the HEIF decoder stopped on it (the file is damaged)";
        return nullptr;
    }
    if (!r.ok) {
        why = said.empty() ? "it cannot be decoded" : said;
        return nullptr;
    }
    int outW = 0, outH = 0;
    picturefmt::fitted(r.width, r.height, maxSide, outW, outH);
    picturefmt::RowSink sink(r.width, r.height, outW, outH, 1);
    for (int y = 0; y < r.height; ++y) sink.row(rows.data() + std::size_t(y) * std::size_t(r.width) * 4);
    return sink.finish();
}

}  // namespace eng::desktopdecode

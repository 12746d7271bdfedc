// JPEG on libjpeg-turbo (libjpeg's API): the container walked whole first,
// then decoded straight to the size asked for with the decoder's own DCT
// scaling (1/8 to 8/8), the rest of the way by the area filter while the rows
// come, and turned upright as they are written. A warning that means missing
// or damaged data (the decoder would pad the picture) is a refusal.
#include <cstdio>  // the library's header needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/platform/desktop/picture_decoders.h"

namespace eng::desktopdecode {

namespace {

using picturefmt::RowSink;

/// A progressive picture keeps every coefficient until its last scan:
/// enough for an 8192 x 8192 one with halved colour, no more.
constexpr long kMaxDecoderMemory = 224l << 20;

struct Failure {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void onError(j_common_ptr c) {
    auto* f = reinterpret_cast<Failure*>(c->err);
    (*c->err->format_message)(c, f->message);
    std::longjmp(f->jump, 1);
}

void onMessage(j_common_ptr c, int level) {
    if (level >= 0) return;  // trace messages
    switch (c->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_BOGUS_PROGRESSION: onError(c);
        default: break;  // stray bytes between segments, unknown revisions: the picture is whole
    }
}

/// Everything the decode touches lives here, outside the frame that calls
/// setjmp, so a jump out of the library skips no destructor.
struct Job {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const picturefmt::JpegLayout* layout = nullptr;
    int maxSide = 0;
    jpeg_decompress_struct cinfo{};
    Failure failure;
    std::vector<std::uint8_t> row;
    std::unique_ptr<RowSink> sink;
};

/// Four-channel rows as the decoder gives them (ink amounts; an Adobe file
/// stores them inverted) to RGBA, in place.
void cmykToRgba(std::uint8_t* p, std::size_t pixels, bool inverted) {
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        p[0] = std::uint8_t((c * k + 127) / 255);
        p[1] = std::uint8_t((m * k + 127) / 255);
        p[2] = std::uint8_t((y * k + 127) / 255);
        p[3] = 255;
    }
}

/// The smallest DCT scale (n/8) that still gives at least the size wanted.
unsigned scaleFor(int w, int h, int wantW, int wantH) {
    for (unsigned n = 1; n < 8; ++n) {
        const int sw = int((unsigned(w) * n + 7) / 8), sh = int((unsigned(h) * n + 7) / 8);
        if (sw >= wantW && sh >= wantH) return n;
    }
    return 8;
}

bool run(Job& j) {
    jpeg_decompress_struct& ci = j.cinfo;
    ci.err = jpeg_std_error(&j.failure.mgr);
    j.failure.mgr.error_exit = onError;
    j.failure.mgr.emit_message = onMessage;
    if (setjmp(j.failure.jump)) return false;
    jpeg_create_decompress(&ci);
    ci.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&ci, j.data, static_cast<unsigned long>(j.size));
    jpeg_read_header(&ci, TRUE);
    if (int(ci.image_width) != j.layout->width || int(ci.image_height) != j.layout->height) {
        std::snprintf(j.failure.message, sizeof j.failure.message, "its frame header is read two ways");
        return false;
    }
    int wantW = 0, wantH = 0;
    picturefmt::fitted(int(ci.image_width), int(ci.image_height), j.maxSide, wantW, wantH);
    ci.scale_num = scaleFor(int(ci.image_width), int(ci.image_height), wantW, wantH);
    ci.scale_denom = 8;
    const bool fourChannels = ci.num_components == 4;
    ci.out_color_space = fourChannels ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&ci);
    if (ci.output_components != 4) {
        std::snprintf(j.failure.message, sizeof j.failure.message, "its colours cannot be read");
        return false;
    }
    const int ow = int(ci.output_width), oh = int(ci.output_height);
    picturefmt::fitted(ow, oh, j.maxSide, wantW, wantH);
    j.sink = std::make_unique<RowSink>(ow, oh, wantW, wantH, j.layout->orientation);
    j.row.resize(std::size_t(ow) * 4);
    const bool inverted = ci.saw_Adobe_marker;
    while (ci.output_scanline < ci.output_height) {
        JSAMPROW r = j.row.data();
        if (jpeg_read_scanlines(&ci, &r, 1) != 1) {
            std::snprintf(j.failure.message, sizeof j.failure.message, "its picture data is cut short");
            return false;
        }
        if (fourChannels) cmykToRgba(j.row.data(), std::size_t(ow), inverted);
        j.sink->row(j.row.data());
    }
    jpeg_finish_decompress(&ci);
    return true;
}

}  // namespace

std::shared_ptr<Picture> decodeJpeg(const std::uint8_t* data, std::size_t size, int maxSide, std::string& why) {
    picturefmt::JpegLayout layout;
    if (!picturefmt::walkJpeg(data, size, layout, why) || !picturefmt::checkJpegData(layout, why)) return nullptr;
    auto job = std::make_unique<Job>();
    job->data = data;
    job->size = size;
    job->layout = &layout;
    job->maxSide = maxSide;
    const bool ok = run(*job);
    jpeg_destroy_decompress(&job->cinfo);
    if (!ok) {
        if (job->failure.mgr.msg_code == JERR_NO_BACKING_STORE)
            why = "it needs more memory to decode than a picture may take";
        else
            why = std::string("it cannot be decoded (") + job->failure.message + ")";
        return nullptr;
    }
    std::shared_ptr<Picture> pic = job->sink ? job->sink->finish() : nullptr;
    if (!pic) why = "its picture data is cut short";
    return pic;
}

}  // namespace eng::desktopdecode

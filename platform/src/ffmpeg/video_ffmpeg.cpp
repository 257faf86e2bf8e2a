// Smacker decoding with libavformat and libavcodec, from our own byte source. The libraries
// (and the many they bring) are loaded when the first movie is opened, not with the program:
// most of a run needs none of them.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "video.h"

namespace win::video {
namespace {

// Turns a Smacker movie, read through a Source, into 8-bit palette pictures and unsigned 8-bit
// mono sound. openSmacker loads the libraries through api(), gives the source to an FfmpegDecoder
// and returns it only when open() succeeds. A call of next() then reads packets, gathering sound
// until a picture packet comes. The library calls sit in one shared table that is filled once;
// av() reads it unchecked, so api() must have succeeded before a decoder exists.
#define BRIVAL_STR2(x) #x
// The second level makes the argument expand before it is quoted: a version macro with the value
// 60 gives "60", not the macro's own name.
#define BRIVAL_STR(x) BRIVAL_STR2(x)

// The calls the decoder makes, found in the libraries of the versions it was built against.
struct Api {
// This one list makes both the fields and the lookups, so a call added here is declared and
// searched for together. If it is not found, no movie plays.
#define BRIVAL_AV_CALLS(X)                                                                         \
    X(av_log_set_level)                                                                            \
    X(av_malloc)                                                                                   \
    X(av_free)                                                                                     \
    X(av_freep)                                                                                    \
    X(av_sample_fmt_is_planar)                                                                     \
    X(av_frame_alloc)                                                                              \
    X(av_frame_free)                                                                               \
    X(av_frame_unref)                                                                              \
    X(av_packet_alloc)                                                                             \
    X(av_packet_free)                                                                              \
    X(av_packet_unref)                                                                             \
    X(avcodec_find_decoder)                                                                        \
    X(avcodec_alloc_context3)                                                                      \
    X(avcodec_free_context)                                                                        \
    X(avcodec_parameters_to_context)                                                               \
    X(avcodec_open2)                                                                               \
    X(avcodec_send_packet)                                                                         \
    X(avcodec_receive_frame)                                                                       \
    X(av_find_input_format)                                                                        \
    X(avio_alloc_context)                                                                          \
    X(avio_context_free)                                                                           \
    X(avformat_alloc_context)                                                                      \
    X(avformat_open_input)                                                                         \
    X(avformat_close_input)                                                                        \
    X(av_read_frame)
// decltype takes the pointer type from the header without using the function, so the program needs
// no link to the libraries.
#define BRIVAL_AV_FIELD(name) decltype(&::name) name = nullptr;
    BRIVAL_AV_CALLS(BRIVAL_AV_FIELD)
#undef BRIVAL_AV_FIELD
    bool ok = false;
};

// Loads the libraries once; null when one of them or one of the calls is missing (said once).
const Api* api() {
    // A movie opened while the preload thread is still loading waits in call_once and so never
    // sees a half-filled table. A failed load is kept as well: the lambda returns normally, so
    // later calls get null without another try.
    static Api a;
    static std::once_flag once;
    std::call_once(once, [] {
        // The major version from the headers is part of the file name, because this code reads
        // library structs directly and their layout can change between major versions.
        const char* names[] = {"libavutil.so." BRIVAL_STR(LIBAVUTIL_VERSION_MAJOR),
                               "libavcodec.so." BRIVAL_STR(LIBAVCODEC_VERSION_MAJOR),
                               "libavformat.so." BRIVAL_STR(LIBAVFORMAT_VERSION_MAJOR)};
        void* libs[3] = {};
        for (int i = 0; i < 3; ++i) {
            // RTLD_NOW makes an unresolved function fail here and not in the middle of a movie.
            // RTLD_LOCAL keeps the symbols out of the global scope, so they have to be looked up
            // through these handles.
            libs[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
            if (!libs[i]) {
                std::fprintf(stderr, "movies: cannot load %s (%s); no movie plays\n", names[i],
                             dlerror());
                return;
            }
        }
        // Each name is tried in the three libraries in turn, so the list need not say which one
        // holds it.
        auto find = [&](const char* name) -> void* {
            for (void* lib : libs)
                if (void* f = dlsym(lib, name))
                    return f;
            std::fprintf(stderr, "movies: the call %s is missing; no movie plays\n", name);
            return nullptr;
        };
        bool all = true;
// The lookup comes before the test of all, so every missing call is reported, not just the first.
#define BRIVAL_AV_FIND(name)                                                                       \
    a.name = reinterpret_cast<decltype(a.name)>(find(#name));                                      \
    all = all && a.name;
        BRIVAL_AV_CALLS(BRIVAL_AV_FIND)
#undef BRIVAL_AV_FIND
        a.ok = all;
        // The libraries stay for the rest of the run.
    });
    // ok is still false after the early return for a missing library, so this covers that case and
    // a missing call alike.
    return a.ok ? &a : nullptr;
}

// The loaded calls, for code that runs only once a decoder exists.
const Api& av() {
    // No null check is needed after openSmacker has tested api(), as the table does not change
    // once it is filled.
    return *api();
}

constexpr int kIoBuffer = 16384;
// Largest width or height accepted. It bounds a picture at 4096 * 4096 = 16,777,216 bytes.
constexpr int kMaxSide = 4096;

int readPacket(void* opaque, std::uint8_t* buf, int size) {
    const int n = static_cast<Source*>(opaque)->read(buf, size);
    // The library expects an error code at the end of the data, not 0. A negative result from the
    // source becomes an I/O error.
    return n > 0 ? n : n == 0 ? AVERROR_EOF : AVERROR(EIO);
}

std::int64_t seekSource(void* opaque, std::int64_t offset, int whence) {
    auto* s = static_cast<Source*>(opaque);
    // With AVSEEK_SIZE the library asks for the total size and wants no move.
    if (whence & AVSEEK_SIZE)
        return s->size();
    // AVSEEK_FORCE is only a hint added to whence; with it removed, the source gets a plain seek
    // origin.
    return s->seek(offset, whence & ~AVSEEK_FORCE);
}

// Unsigned 8-bit mono from the decoded samples; other sample formats give nothing.
void appendMono(const AVFrame* f, std::vector<std::uint8_t>& out) {
    // A channel count of zero is taken as one, which also keeps the division below from dividing
    // by zero.
    const int ch = f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : 1;
    const int n = f->nb_samples;
    const auto fmt = static_cast<AVSampleFormat>(f->format);
    const bool planar = av().av_sample_fmt_is_planar(fmt);
    if (planar && ch > AV_NUM_DATA_POINTERS)
        return;
    const bool u8 = fmt == AV_SAMPLE_FMT_U8 || fmt == AV_SAMPLE_FMT_U8P;
    if (!u8 && fmt != AV_SAMPLE_FMT_S16 && fmt != AV_SAMPLE_FMT_S16P)
        return;
    out.reserve(out.size() + std::size_t(n));
    for (int i = 0; i < n; ++i) {
        int sum = 0;
        for (int c = 0; c < ch; ++c) {
            // Planar sound has one plane for each channel, indexed by sample. Otherwise the
            // channels alternate in plane 0: in stereo, channel 1 of sample 5 is at 5 * 2 + 1 =
            // 11.
            const std::size_t at = planar ? std::size_t(i) : std::size_t(i) * ch + c;
            const std::uint8_t* plane = f->extended_data[planar ? c : 0];
            // Both formats are brought to -128..127 before they are added, and a 16-bit sample
            // keeps only its high byte. Bytes 200 and 100 give 72 - 28 = 44, averaged to 22 and
            // stored as 150. An average of such values stays in range, so the cast loses nothing.
            sum += u8 ? plane[at] - 128 : reinterpret_cast<const std::int16_t*>(plane)[at] >> 8;
        }
        out.push_back(std::uint8_t(sum / ch + 128));
    }
}

// One movie with its source and library objects. open() may stop halfway and leave some of them
// set; close() frees whatever is there, so the destructor also cleans up after a failed open.
class FfmpegDecoder final : public Decoder {
public:
    explicit FfmpegDecoder(std::unique_ptr<Source> s) : source_(std::move(s)) {}
    ~FfmpegDecoder() override { close(); }

    bool open() {
        static std::once_flag quiet;
        std::call_once(quiet, [] { av().av_log_set_level(AV_LOG_QUIET); });
        const AVInputFormat* smk = av().av_find_input_format("smk");
        // The source may stand anywhere, as rewind() reuses it, so reading starts with a seek to
        // the beginning.
        if (!smk || source_->seek(0, SEEK_SET) != 0)
            return false;
        // The buffer must come from av_malloc because the library may free or replace it. Until
        // avio_alloc_context succeeds it belongs to this method, hence the av_free on failure.
        auto* buffer = static_cast<std::uint8_t*>(av().av_malloc(kIoBuffer));
        if (!buffer)
            return false;
        // The context borrows the source as a bare pointer, so it must be freed before source_.
        // The destructor's close() runs before the members are destroyed, which keeps that order.
        io_ = av().avio_alloc_context(buffer, kIoBuffer, 0, source_.get(), readPacket, nullptr,
                                      seekSource);
        if (!io_) {
            av().av_free(buffer);
            return false;
        }
        fmt_ = av().avformat_alloc_context();
        if (!fmt_)
            return false;
        fmt_->pb = io_;
        // With this flag avformat_close_input leaves pb alone, and close() has to free io_ itself.
        fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (av().avformat_open_input(&fmt_, nullptr, smk, nullptr) < 0) {
            fmt_ = nullptr; // freed by the failed open
            return false;
        }
        // The first Smacker video stream and the first audio stream are taken; further ones are
        // ignored. An index of -1 means none was found.
        for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
            const AVCodecParameters* p = fmt_->streams[i]->codecpar;
            if (p->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex_ < 0 &&
                p->codec_id == AV_CODEC_ID_SMACKVIDEO)
                videoIndex_ = int(i);
            else if (p->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex_ < 0)
                audioIndex_ = int(i);
        }
        if (videoIndex_ < 0)
            return false;
        const AVCodecParameters* vp = fmt_->streams[videoIndex_]->codecpar;
        if (vp->width <= 0 || vp->height <= 0 || vp->width > kMaxSide || vp->height > kMaxSide)
            return false;
        width = vp->width;
        height = vp->height;
        video_ = openCodec(vp);
        if (!video_)
            return false;
        // Sound is optional. If its codec does not open or has no sample rate, the movie plays
        // silent: index -1 matches no packet, so sound packets are dropped in next().
        if (audioIndex_ >= 0) {
            audio_ = openCodec(fmt_->streams[audioIndex_]->codecpar);
            audioRate = audio_ ? audio_->sample_rate : 0;
            if (audioRate <= 0) {
                av().avcodec_free_context(&audio_);
                audioIndex_ = -1;
                audioRate = 0;
            }
        }
        packet_ = av().av_packet_alloc();
        frame_ = av().av_frame_alloc();
        return packet_ && frame_;
    }

    bool next(std::uint8_t* pixels, std::uint8_t* palette,
              std::vector<std::uint8_t>& audio) override {
        if (!fmt_)
            return false;
        // A frame's sound packets come before its picture.
        for (;;) {
            // The end of the movie and a read error both return false.
            if (av().av_read_frame(fmt_, packet_) < 0)
                return false;
            const int index = packet_->stream_index;
            if (index == videoIndex_) {
                // One picture packet ends the call, whether it decodes or not. Sound appended
                // before it stays in audio even when the result is false.
                const bool ok = decodeVideo(pixels, palette);
                av().av_packet_unref(packet_);
                return ok;
            }
            // One packet can hold several frames, so the decoder is drained until it has no more
            // to give. Packets of other streams skip this and are just released.
            if (index == audioIndex_ && audio_ && av().avcodec_send_packet(audio_, packet_) >= 0)
                while (av().avcodec_receive_frame(audio_, frame_) >= 0) {
                    appendMono(frame_, audio);
                    av().av_frame_unref(frame_);
                }
            av().av_packet_unref(packet_);
        }
    }

    bool rewind() override {
        // Everything but the source is freed and built anew, so no decoder state from the earlier
        // pass remains.
        close();
        return open();
    }

private:
    AVCodecContext* openCodec(const AVCodecParameters* p) {
        const AVCodec* codec = av().avcodec_find_decoder(p->codec_id);
        if (!codec)
            return nullptr;
        AVCodecContext* c = av().avcodec_alloc_context3(codec);
        if (!c)
            return nullptr;
        // With one thread no picture is held back by frame threading; decodeVideo expects the
        // picture straight after sending its packet.
        c->thread_count = 1;
        // avcodec_free_context sets c to null, so the return below reports a failure as null.
        if (av().avcodec_parameters_to_context(c, p) < 0 ||
            av().avcodec_open2(c, codec, nullptr) < 0)
            av().avcodec_free_context(&c);
        return c;
    }

    bool decodeVideo(std::uint8_t* pixels, std::uint8_t* palette) {
        if (av().avcodec_send_packet(video_, packet_) < 0)
            return false;
        if (av().avcodec_receive_frame(video_, frame_) < 0)
            return false;
        // The frame must have the size announced at opening, since the copy writes width * height
        // bytes. In PAL8, data[0] holds the indices and data[1] the palette.
        const bool ok = frame_->format == AV_PIX_FMT_PAL8 && frame_->width == width &&
                        frame_->height == height && frame_->data[0] && frame_->data[1];
        if (ok) {
            // Rows are copied one by one because linesize may be larger than width. The output has
            // no gaps: at width 320, row 2 starts at byte 640.
            for (int y = 0; y < height; ++y)
                std::memcpy(pixels + std::size_t(y) * width,
                            frame_->data[0] + std::ptrdiff_t(y) * frame_->linesize[0],
                            std::size_t(width));
            // A palette entry is a native 32-bit value with alpha on top, then red, green and
            // blue: 0xFF102030 is stored as 0x10, 0x20, 0x30. The whole palette takes 768 bytes.
            const auto* pal = reinterpret_cast<const std::uint32_t*>(frame_->data[1]);
            for (int i = 0; i < 256; ++i) {
                palette[3 * i] = std::uint8_t(pal[i] >> 16);
                palette[3 * i + 1] = std::uint8_t(pal[i] >> 8);
                palette[3 * i + 2] = std::uint8_t(pal[i]);
            }
        }
        av().av_frame_unref(frame_);
        return ok;
    }

    // The free calls accept null and clear the pointers they are given, so this can run again
    // after a failed open or a rewind. The format context goes before io_, which it reads through.
    void close() {
        av().av_packet_free(&packet_);
        av().av_frame_free(&frame_);
        av().avcodec_free_context(&video_);
        av().avcodec_free_context(&audio_);
        if (fmt_)
            av().avformat_close_input(&fmt_);
        if (io_) {
            // The buffer is freed through the context, since the library may have replaced the one
            // allocated in open(). avio_context_free does not free it.
            av().av_freep(&io_->buffer);
            av().avio_context_free(&io_);
        }
        videoIndex_ = audioIndex_ = -1;
        audioRate = 0;
    }

    std::unique_ptr<Source> source_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
};

} // namespace

void preloadDecoder() {
    static std::once_flag once;
    // Nobody waits for the thread. The outer flag keeps repeated calls from starting more of them,
    // while the flag in api() settles a race with openSmacker.
    std::call_once(once, [] { std::thread([] { api(); }).detach(); });
}

std::unique_ptr<Decoder> openSmacker(std::unique_ptr<Source> source) {
    if (!source)
        return nullptr;
    // This must come before the decoder is made, since even its destructor calls through the
    // table.
    if (!api())
        return nullptr;
    auto d = std::make_unique<FfmpegDecoder>(std::move(source));
    if (!d->open())
        return nullptr;
    return d;
}

} // namespace win::video

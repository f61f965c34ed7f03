#include "sound/PulseWavePlayer.h"

#include <QtEndian>

#include <cstring>

namespace {

// How long an effect counts as heard past its own length: the server's latency.
constexpr auto Latency = std::chrono::milliseconds(10);
constexpr pa_usec_t PrebufferUsec = 1000;
constexpr pa_usec_t TargetUsec = 2000;

// The samples of a PCM WAV image, as the server takes them.
struct Pcm
{
    pa_sample_spec spec;
    QByteArrayView samples;
};

std::optional<Pcm> pcmOf(QByteArrayView wav)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.sliced(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<pa_sample_spec> spec;
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArrayView id = wav.sliced(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(wav.data() + at + 4);
        if (size > wav.size() - at - 8)
            return std::nullopt;
        const char *body = wav.data() + at + 8;
        if (id == "fmt " && size >= 16) {
            const quint16 tag = qFromLittleEndian<quint16>(body);
            const quint16 channels = qFromLittleEndian<quint16>(body + 2);
            const quint32 rate = qFromLittleEndian<quint32>(body + 4);
            const quint16 bits = qFromLittleEndian<quint16>(body + 14);
            if (tag != 1 || (bits != 8 && bits != 16) || channels < 1 || channels > 2 || rate == 0)
                return std::nullopt;
            spec = pa_sample_spec{bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE, rate, quint8(channels)};
        } else if (id == "data" && spec) {
            return Pcm{*spec, QByteArrayView(body, size)};
        }
        at += 8 + size + (size % 2);
    }
    return std::nullopt;
}

} // namespace

PulseWavePlayer::PulseWavePlayer(int quietReleaseMs) : DevicePlayer(quietReleaseMs) {}

PulseWavePlayer::~PulseWavePlayer() { closeDevice(); }

// The server's callbacks, on its loop's thread, only wake the waiting call.
void PulseWavePlayer::wake(void *self)
{
    auto *player = static_cast<PulseWavePlayer *>(self);
    player->pulse_->threaded_mainloop_signal(player->loop_, 0);
}

bool PulseWavePlayer::isStillThere()
{
    pulse_->threaded_mainloop_lock(loop_);
    const bool ready = pulse_->context_get_state(context_) == PA_CONTEXT_READY;
    pulse_->threaded_mainloop_unlock(loop_);
    return ready;
}

bool PulseWavePlayer::openDevice()
{
    if (!pulse_)
        pulse_.emplace();
    if (!pulse_->loaded())
        return false;
    loop_ = pulse_->threaded_mainloop_new();
    if (!loop_)
        return false;
    context_ = pulse_->context_new(pulse_->threaded_mainloop_get_api(loop_), "Kvadrix");
    if (!context_ || pulse_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        closeDevice();
        return false;
    }
    pulse_->context_set_state_callback(context_, [](pa_context *, void *self) { wake(self); }, this);
    if (pulse_->threaded_mainloop_start(loop_) < 0) {
        closeDevice();
        return false;
    }
    pulse_->threaded_mainloop_lock(loop_);
    pa_context_state_t state;
    while ((state = pulse_->context_get_state(context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
        pulse_->threaded_mainloop_wait(loop_);
    pulse_->threaded_mainloop_unlock(loop_);
    if (state != PA_CONTEXT_READY) {
        closeDevice();
        return false;
    }
    return true;
}

void PulseWavePlayer::closeDevice()
{
    if (!loop_)
        return;
    pulse_->threaded_mainloop_stop(loop_);
    for (const Stream &s : streams_) {
        pulse_->stream_disconnect(s.stream);
        pulse_->stream_unref(s.stream);
    }
    streams_.clear();
    playing_ = nullptr;
    if (context_) {
        pulse_->context_set_state_callback(context_, nullptr, nullptr);
        pulse_->context_disconnect(context_);
        pulse_->context_unref(context_);
    }
    context_ = nullptr;
    pulse_->threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

// With the loop locked: the stream for `spec`, made and connected the first time.
pa_stream *PulseWavePlayer::streamFor(const pa_sample_spec &spec)
{
    for (const Stream &s : streams_)
        if (pulse_->sample_spec_equal(&s.spec, &spec) && pulse_->stream_get_state(s.stream) == PA_STREAM_READY)
            return s.stream;
    // How a desktop's mixer shows it: the game's stream of event sounds.
    pa_proplist *properties = pulse_->proplist_new();
    pulse_->proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
    pa_stream *stream = pulse_->stream_new_with_proplist(context_, "Kvadrix sound effects", &spec, nullptr, properties);
    pulse_->proplist_free(properties);
    if (!stream)
        return nullptr;
    pulse_->stream_set_state_callback(stream, [](pa_stream *, void *self) { wake(self); }, this);
    const auto bytes = [&](pa_usec_t usec) { return std::max<uint32_t>(1, uint32_t(pulse_->usec_to_bytes(usec, &spec))); };
    const pa_buffer_attr buffer{uint32_t(-1), bytes(TargetUsec), bytes(PrebufferUsec), uint32_t(-1), uint32_t(-1)};
    pa_stream_state_t state = PA_STREAM_FAILED;
    if (pulse_->stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) == 0)
        while ((state = pulse_->stream_get_state(stream)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state))
            pulse_->threaded_mainloop_wait(loop_);
    if (state != PA_STREAM_READY) {
        pulse_->stream_set_state_callback(stream, nullptr, nullptr);
        pulse_->stream_unref(stream);
        return nullptr;
    }
    streams_.push_back({spec, stream});
    return stream;
}

bool PulseWavePlayer::start(QByteArrayView image)
{
    const std::optional<Pcm> pcm = pcmOf(image);
    if (!pcm || !prepare())
        return false;
    pulse_->threaded_mainloop_lock(loop_);
    pa_stream *stream = streamFor(pcm->spec);
    const bool written = stream && pulse_->stream_write(stream, pcm->samples.data(), std::size_t(pcm->samples.size()),
                                                        nullptr, 0, PA_SEEK_RELATIVE) == 0;
    pulse_->threaded_mainloop_unlock(loop_);
    if (!written)
        return false;
    playing_ = stream;
    const auto frames = pcm->samples.size() / qsizetype(pulse_->frame_size(&pcm->spec));
    started(std::chrono::milliseconds((qint64(frames) * 1000 + pcm->spec.rate - 1) / pcm->spec.rate) + Latency);
    return true;
}

void PulseWavePlayer::stop()
{
    silenced();
    if (!loop_ || !playing_)
        return;
    pulse_->threaded_mainloop_lock(loop_);
    // What the server holds of the effect is dropped; the call returns once it is.
    if (pa_operation *flush = pulse_->stream_flush(playing_, [](pa_stream *, int, void *self) { wake(self); }, this)) {
        while (pulse_->operation_get_state(flush) == PA_OPERATION_RUNNING)
            pulse_->threaded_mainloop_wait(loop_);
        pulse_->operation_unref(flush);
    }
    pulse_->threaded_mainloop_unlock(loop_);
    playing_ = nullptr;
}

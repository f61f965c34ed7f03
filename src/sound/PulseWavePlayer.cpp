#include "sound/PulseWavePlayer.h"

#include <QtEndian>

namespace {

// How long an effect counts as heard past its own length: the server's latency.
constexpr auto Latency = std::chrono::milliseconds(10);
constexpr pa_usec_t PrebufferUsec = 1000;
constexpr pa_usec_t TargetUsec = 2000;
// Longer than any server's period, so that the effect's last sample is played
// without waiting for a later write.
constexpr int ClosingSilenceMs = 200;

// The samples of a PCM WAV image and their format.
struct Pcm
{
    quint16 bits;
    pa_sample_spec spec;
    QByteArrayView samples;
};

std::optional<Pcm> pcmOf(QByteArrayView wav)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.sliced(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<Pcm> format;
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
            format = Pcm{bits, pa_sample_spec{PA_SAMPLE_S16LE, rate, quint8(channels)}, {}};
        } else if (id == "data" && format) {
            format->samples = QByteArrayView(body, size - size % (format->bits / 8 * format->spec.channels));
            return format;
        }
        at += 8 + size + (size % 2);
    }
    return std::nullopt;
}

// The samples as signed 16-bit little-endian, each 8-bit one scaled exactly, then
// the closing silence.
QByteArray signed16(const Pcm &pcm)
{
    const qsizetype silence = qsizetype(pcm.spec.rate) * ClosingSilenceMs / 1000 * pcm.spec.channels;
    QByteArray out;
    if (pcm.bits == 16) {
        out = pcm.samples.toByteArray();
    } else {
        out.resize(pcm.samples.size() * 2);
        for (qsizetype i = 0; i < pcm.samples.size(); ++i)
            qToLittleEndian<qint16>(qint16((quint8(pcm.samples[i]) - 128) * 256), out.data() + 2 * i);
    }
    out.append(silence * 2, '\0');
    return out;
}

} // namespace

PulseWavePlayer::PulseWavePlayer(int quietReleaseMs) : DevicePlayer(quietReleaseMs) {}

PulseWavePlayer::~PulseWavePlayer() { closeDevice(); }

// The server's callbacks run on its loop's thread, with the loop locked.
void PulseWavePlayer::changed(void *self) { static_cast<PulseWavePlayer *>(self)->sendPending(); }

bool PulseWavePlayer::isStillThere()
{
    pulse_->threaded_mainloop_lock(loop_);
    const bool good = PA_CONTEXT_IS_GOOD(pulse_->context_get_state(context_));
    pulse_->threaded_mainloop_unlock(loop_);
    return good;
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
    if (context_)
        pulse_->context_set_state_callback(context_, [](pa_context *, void *self) { changed(self); }, this);
    // A missing or refusing server fails here at once; one that accepts but never
    // answers leaves the context connecting, and the effects silent.
    if (!context_ || pulse_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pulse_->threaded_mainloop_start(loop_) < 0) {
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
        pulse_->stream_set_state_callback(s.stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pulse_->stream_get_state(s.stream)))
            pulse_->stream_disconnect(s.stream);
        pulse_->stream_unref(s.stream);
    }
    streams_.clear();
    pending_.reset();
    if (context_) {
        pulse_->context_set_state_callback(context_, nullptr, nullptr);
        pulse_->context_disconnect(context_);
        pulse_->context_unref(context_);
    }
    context_ = nullptr;
    pulse_->threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

const PulseWavePlayer::Effect *PulseWavePlayer::prepared(QByteArrayView image)
{
    for (const Effect &effect : effects_)
        if (effect.image == image)
            return &effect;
    const std::optional<Pcm> pcm = pcmOf(image);
    if (!pcm)
        return nullptr;
    const qint64 frames = pcm->samples.size() / (pcm->bits / 8 * pcm->spec.channels);
    const auto length = std::chrono::milliseconds((frames * 1000 + pcm->spec.rate - 1) / pcm->spec.rate);
    return &effects_.emplace_back(Effect{image.toByteArray(), pcm->spec, signed16(*pcm), length});
}

// The stream for `spec`, made the first time and again once one has failed; it may
// still be on its way to the ready state. Streams that left it are let go.
pa_stream *PulseWavePlayer::streamFor(const pa_sample_spec &spec)
{
    std::erase_if(streams_, [this](const Stream &s) {
        if (PA_STREAM_IS_GOOD(pulse_->stream_get_state(s.stream)))
            return false;
        pulse_->stream_set_state_callback(s.stream, nullptr, nullptr);
        pulse_->stream_unref(s.stream);
        return true;
    });
    for (const Stream &s : streams_)
        if (pulse_->sample_spec_equal(&s.spec, &spec))
            return s.stream;
    // How a desktop's mixer shows it: the game's stream of event sounds.
    pa_proplist *properties = pulse_->proplist_new();
    pulse_->proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
    pa_stream *stream = pulse_->stream_new_with_proplist(context_, "Kvadrix sound effects", &spec, nullptr, properties);
    pulse_->proplist_free(properties);
    if (!stream)
        return nullptr;
    pulse_->stream_set_state_callback(stream, [](pa_stream *, void *self) { changed(self); }, this);
    const auto bytes = [&](pa_usec_t usec) { return std::max<uint32_t>(1, uint32_t(pulse_->usec_to_bytes(usec, &spec))); };
    const pa_buffer_attr buffer{uint32_t(-1), bytes(TargetUsec), bytes(PrebufferUsec), uint32_t(-1), uint32_t(-1)};
    // Listed before connecting, as connecting calls back at once; a stream that
    // could not connect is let go with those that failed.
    streams_.push_back({spec, stream});
    const bool connected =
        pulse_->stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) == 0;
    return connected ? stream : nullptr;
}

// Writes the pending effect once its stream is ready, in place of whatever of ours
// the stream still holds; drops it once it could no longer be heard in its time.
void PulseWavePlayer::sendPending()
{
    if (!pending_)
        return;
    if (Clock::now() >= pending_->until) {
        pending_.reset();
        return;
    }
    if (pulse_->context_get_state(context_) != PA_CONTEXT_READY)
        return;
    pa_stream *stream = streamFor(pending_->spec);
    if (!stream || pulse_->stream_get_state(stream) != PA_STREAM_READY)
        return;
    pulse_->stream_write(stream, pending_->samples.constData(), std::size_t(pending_->samples.size()), nullptr, 0,
                         PA_SEEK_RELATIVE_ON_READ);
    pending_.reset();
}

bool PulseWavePlayer::start(QByteArrayView image)
{
    const Effect *effect = prepared(image);
    if (!effect || !prepare())
        return false;
    pulse_->threaded_mainloop_lock(loop_);
    pending_ = Pending{effect->spec, effect->samples, Clock::now() + effect->length};
    sendPending();
    pulse_->threaded_mainloop_unlock(loop_);
    started(effect->length + Latency);
    return true;
}

void PulseWavePlayer::stop()
{
    silenced();
    if (!loop_)
        return;
    pulse_->threaded_mainloop_lock(loop_);
    pending_.reset();
    for (const Stream &s : streams_)
        if (pulse_->stream_get_state(s.stream) == PA_STREAM_READY)
            if (pa_operation *flush = pulse_->stream_flush(s.stream, nullptr, nullptr))
                pulse_->operation_unref(flush);
    pulse_->threaded_mainloop_unlock(loop_);
}

int PulseWavePlayer::streamsHeld()
{
    if (!loop_)
        return 0;
    pulse_->threaded_mainloop_lock(loop_);
    const int held = int(streams_.size());
    pulse_->threaded_mainloop_unlock(loop_);
    return held;
}

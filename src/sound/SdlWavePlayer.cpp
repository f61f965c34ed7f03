/*
 * Plays one effect at a time through an SDL device. start() opens the device if needed, converts
 * the WAV image to the device's format once and points pcm_ at the result; SDL's audio thread then
 * calls feed(), which copies from pcm_ and moves position_ on until the effect is used up, with
 * silence after it. Both fields are shared with that thread, so start() and stop() change them
 * under the device lock. Conversions depend on spec_ and are dropped when the device closes.
 */
#include "sound/SdlWavePlayer.h"

#include <cstring>
#include <dlfcn.h>

namespace {

constexpr int FallbackRate = 48000;
constexpr Uint16 BufferFrames = 512;

void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

// ALSA reports a missing card on the terminal; the game is meant to be silent then.
void silenceAlsaErrors()
{
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    // The handle is kept open, as unloading ALSA would lose the handler before SDL comes to use
    // it.
    if (!alsa)
        alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (!alsa)
        return;
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&ignoreAlsaError);
}

} // namespace

SdlWavePlayer::SdlWavePlayer(int quietReleaseMs) : DevicePlayer(quietReleaseMs) {}

SdlWavePlayer::~SdlWavePlayer()
{
    // The device goes first, ending its calls to feed() on this object before the subsystem shuts
    // down.
    closeDevice();
    if (subsystemUp_)
        sdl_->QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlWavePlayer::isStillThere() { return sdl_->GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED; }

bool SdlWavePlayer::openDevice()
{
    if (!sdl_)
        sdl_.emplace();
    if (!sdl_->loaded())
        return false;
    // The subsystem stays up when a quiet device closes, so a later open skips this; a failed
    // start is tried again on the next one.
    if (!subsystemUp_) {
        sdl_->LogSetOutputFunction([](void *, int, SDL_LogPriority, const char *) {}, nullptr);
        // How a desktop's mixer shows the stream: by the game's name and the stream's
        // own (its icon and role come from main.cpp where SDL cannot set them).
        sdl_->SetHint(SDL_HINT_APP_NAME, "Kvadrix");
        sdl_->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Kvadrix");
        sdl_->SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Kvadrix sound effects");
        sdl_->SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "event");
        silenceAlsaErrors();
        subsystemUp_ = sdl_->InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!subsystemUp_)
            return false;
    }
    SDL_AudioSpec serverSpec{};
    char *name = nullptr;
    const bool known = sdl_->GetDefaultAudioInfo(&name, &serverSpec, 0) == 0 && serverSpec.freq > 0;
    sdl_->free(name);

    SDL_AudioSpec wanted{};
    wanted.freq = known ? serverSpec.freq : FallbackRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = BufferFrames;
    wanted.callback = &SdlWavePlayer::feed;
    wanted.userdata = this;
    // Only the rate may differ from what was asked, so spec_ has 16-bit stereo frames of 4 bytes
    // and the rate convert() must aim at.
    device_ = sdl_->OpenAudioDevice(nullptr, 0, &wanted, &spec_, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0)
        return false;
    // SDL opens a device paused; feed() is called for its samples only after this.
    sdl_->PauseAudioDevice(device_, 0);
    return true;
}

void SdlWavePlayer::closeDevice()
{
    // Closing waits for the audio thread, so the fields below can be reset without the lock, and
    // pcm_ is null before the conversions it pointed into are cleared.
    if (device_ != 0)
        sdl_->CloseAudioDevice(device_);
    device_ = 0;
    framesTaken_ = 0;
    pcm_ = nullptr;
    position_ = 0;
    convertedEffects_.clear(); // the next device may take another format
}

bool SdlWavePlayer::convert(QByteArrayView image, std::vector<Uint8> &pcm) const
{
    SDL_AudioSpec source{};
    Uint8 *samples = nullptr;
    Uint32 length = 0;
    SDL_RWops *memory = sdl_->RWFromConstMem(image.data(), static_cast<int>(image.size()));
    if (!sdl_->LoadWAV_RW(memory, 1, &source, &samples, &length))
        return false;
    SDL_AudioCVT cvt{};
    const int built = sdl_->BuildAudioCVT(&cvt, source.format, source.channels, source.freq, spec_.format,
                                        spec_.channels, spec_.freq);
    if (built < 0) {
        sdl_->FreeWAV(samples);
        return false;
    }
    // ConvertAudio works in place and may need more room than the source or the result, so the
    // buffer has len_mult times the source's bytes and is cut to the converted length afterwards.
    pcm.assign(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult), 0);
    std::memcpy(pcm.data(), samples, length);
    sdl_->FreeWAV(samples);
    cvt.buf = pcm.data();
    cvt.len = static_cast<int>(length);
    if (built > 0 && sdl_->ConvertAudio(&cvt) != 0)
        return false;
    pcm.resize(static_cast<std::size_t>(built > 0 ? cvt.len_cvt : cvt.len));
    return true;
}

const std::vector<Uint8> *SdlWavePlayer::converted(QByteArrayView image)
{
    for (const auto &[wav, pcm] : convertedEffects_)
        if (wav == image)
            return &pcm;
    std::vector<Uint8> pcm;
    if (!convert(image, pcm))
        return nullptr;
    return &convertedEffects_.emplace_back(QByteArray(image.data(), image.size()), std::move(pcm)).second;
}

bool SdlWavePlayer::start(QByteArrayView image)
{
    // Comes before converted(): opening fills spec_, and reopening a lost device clears the
    // earlier conversions.
    if (!prepare())
        return false;
    const std::vector<Uint8> *effect = converted(image);
    if (!effect)
        return false;
    const int frameBytes = SDL_AUDIO_BITSIZE(spec_.format) / 8 * spec_.channels;
    lastEffectFrames_ = static_cast<int>(effect->size()) / frameBytes;
    sdl_->LockAudioDevice(device_);
    pcm_ = effect;
    position_ = 0;
    sdl_->UnlockAudioDevice(device_);
    // The effect counts as playing for its own length; the device's small buffer adds
    // only a few milliseconds to when it is really heard.
    started(std::chrono::milliseconds((qint64(lastEffectFrames_) * 1000 + spec_.freq - 1) / spec_.freq));
    return true;
}

void SdlWavePlayer::stop()
{
    silenced();
    if (device_ == 0)
        return;
    sdl_->LockAudioDevice(device_);
    pcm_ = nullptr;
    position_ = 0;
    sdl_->UnlockAudioDevice(device_);
}

void SDLCALL SdlWavePlayer::feed(void *player, Uint8 *stream, int length)
{
    auto *self = static_cast<SdlWavePlayer *>(player);
    // Silence first covers whatever the effect leaves: with 500 bytes left for a 2048-byte
    // request, 500 are copied and 1548 stay silent.
    std::memset(stream, self->spec_.silence, static_cast<std::size_t>(length));
    const std::size_t left = self->pcm_ ? self->pcm_->size() - self->position_ : 0;
    const std::size_t count = std::min(left, static_cast<std::size_t>(length));
    if (count > 0) {
        std::memcpy(stream, self->pcm_->data() + self->position_, count);
        self->position_ += count;
    }
    self->framesTaken_ += length / (SDL_AUDIO_BITSIZE(self->spec_.format) / 8 * self->spec_.channels);
}

#pragma once

#include "sound/DevicePlayer.h"

#include "sound/SdlLibrary.h"

#include <atomic>
#include <chrono>
#include <list>
#include <optional>
#include <vector>

// The wave player on SDL's audio subsystem. The device is opened at the sound
// server's own rate with a small buffer, so an effect starts within a few
// milliseconds, and streams all the time, silence included; opening it again after a
// quiet spell takes about 5 ms. Without a device every sound is silence.
class SdlWavePlayer : public DevicePlayer
{
public:
    // A device that has played nothing for `quietReleaseMs` is closed.
    explicit SdlWavePlayer(int quietReleaseMs = 5000);
    ~SdlWavePlayer() override;
    SdlWavePlayer(const SdlWavePlayer &) = delete;
    SdlWavePlayer &operator=(const SdlWavePlayer &) = delete;

    bool isOpen() const override { return device_ != 0; }

    // The output format in use, valid while a device is open.
    const SDL_AudioSpec &deviceSpec() const { return spec_; }

    // Frames of the effect started last, at the device's rate.
    int lastEffectFrames() const { return lastEffectFrames_; }

    // Frames the device has taken since it opened, sound and silence.
    qint64 framesTaken() const { return framesTaken_; }

    void stop() override;

protected:
    bool start(QByteArrayView image) override;
    bool isStillThere() override;
    bool openDevice() override;
    void closeDevice() override;

private:
    static void SDLCALL feed(void *player, Uint8 *stream, int length);
    bool convert(QByteArrayView image, std::vector<Uint8> &pcm) const;
    const std::vector<Uint8> *converted(QByteArrayView image);

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    bool subsystemUp_ = false;
    std::optional<SdlLibrary> sdl_;
    int lastEffectFrames_ = 0;
    // Each effect converted to the open device's format the first time it plays, and
    // kept until the device closes: a move never converts its effect again. A list,
    // so that the effect playing stays where it is when another is added.
    std::list<std::pair<QByteArray, std::vector<Uint8>>> convertedEffects_;

    // Shared with the audio thread, under the device lock: the effect playing.
    const std::vector<Uint8> *pcm_ = nullptr;
    std::size_t position_ = 0;
    std::atomic<qint64> framesTaken_ = 0;
};

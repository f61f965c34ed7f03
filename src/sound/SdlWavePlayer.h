#pragma once

#include "sound/WavePlayer.h"

#include <SDL.h>

#include <vector>

// The wave player on SDL's audio subsystem. The device is opened on first need at
// the sound server's own rate with a small buffer, so an effect starts within a
// few milliseconds, and kept open. Without a device every sound is silence; a
// device that goes away is reopened on a later sound.
class SdlWavePlayer : public WavePlayer
{
public:
    SdlWavePlayer();
    ~SdlWavePlayer() override;
    SdlWavePlayer(const SdlWavePlayer &) = delete;
    SdlWavePlayer &operator=(const SdlWavePlayer &) = delete;

    // Opens the device ahead of the first sound; true when one is open.
    bool prepare();

    // The output format in use, valid while a device is open.
    const SDL_AudioSpec &deviceSpec() const { return spec_; }

    // Frames of the effect started last, at the device's rate.
    int lastEffectFrames() const { return lastEffectFrames_; }

protected:
    bool isPlaying() override;
    bool start(QByteArrayView image) override;
    void stopNow() override;

private:
    static void SDLCALL feed(void *player, Uint8 *stream, int length);
    bool convert(QByteArrayView image, std::vector<Uint8> &pcm) const;
    void closeDevice();

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    bool subsystemUp_ = false;
    Uint64 nextAttemptTicks_ = 0;
    Uint64 endTicks_ = 0;
    int lastEffectFrames_ = 0;

    // Shared with the audio thread, under the device lock.
    std::vector<Uint8> pcm_;
    std::size_t position_ = 0;
};

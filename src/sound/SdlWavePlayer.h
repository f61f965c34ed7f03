#pragma once

#include "sound/WavePlayer.h"

#include "sound/SdlLibrary.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

// The wave player on SDL's audio subsystem. The device is opened on first need at
// the sound server's own rate with a small buffer, so an effect starts within a
// few milliseconds. An open device streams all the time, silence included, so it
// is let go after a few quiet seconds; opening it again takes about 5 ms. Without a
// device every sound is silence; a device that goes away is reopened on a later sound.
class SdlWavePlayer : public WavePlayer
{
public:
    // A device that has played nothing for `quietReleaseMs` is closed.
    explicit SdlWavePlayer(int quietReleaseMs = 5000);
    ~SdlWavePlayer() override;
    SdlWavePlayer(const SdlWavePlayer &) = delete;
    SdlWavePlayer &operator=(const SdlWavePlayer &) = delete;

    // Opens the device ahead of the first sound; true when one is open.
    bool prepare();

    bool isOpen() const { return device_ != 0; }

    // The output format in use, valid while a device is open.
    const SDL_AudioSpec &deviceSpec() const { return spec_; }

    // Frames of the effect started last, at the device's rate.
    int lastEffectFrames() const { return lastEffectFrames_; }

    // Frames the device has taken since it opened, sound and silence.
    qint64 framesTaken() const { return framesTaken_; }

    bool isPlaying() override;
    void stop() override;

protected:
    bool start(QByteArrayView image) override;

private:
    static void SDLCALL feed(void *player, Uint8 *stream, int length);
    bool openDevice();
    bool convert(QByteArrayView image, std::vector<Uint8> &pcm) const;
    const std::vector<Uint8> *converted(QByteArrayView image);
    void closeDevice();

    const int quietReleaseMs_;
    QTimer release_;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    bool subsystemUp_ = false;
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextAttempt_{};
    Clock::time_point end_{}; // when the effect started last has been heard
    std::optional<SdlLibrary> sdl_;
    int lastEffectFrames_ = 0;
    // Each effect converted to the open device's format the first time it plays, and
    // kept until the device closes: a move never converts its effect again.
    std::vector<std::pair<QByteArray, std::vector<Uint8>>> convertedEffects_;

    // Shared with the audio thread, under the device lock.
    std::vector<Uint8> pcm_;
    std::size_t position_ = 0;
    std::atomic<qint64> framesTaken_ = 0;
};

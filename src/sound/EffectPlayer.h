#pragma once

#include "sound/PulseWavePlayer.h"
#include "sound/SdlWavePlayer.h"

// The game's wave player: on a sound server, the server's own protocol, which starts
// an effect within a millisecond or two; without one, SDL, which reaches ALSA. A
// player who names an SDL driver in SDL_AUDIODRIVER (other than pulseaudio) gets SDL.
class EffectPlayer : public WavePlayer
{
public:
    // Opens a device ahead of the first sound; true when one is open.
    bool prepare();

    bool isPlaying() override { return active_ && active_->isPlaying(); }
    void stop() override;

    // The device in use, if any: the server's stream or SDL.
    const WavePlayer *active() const { return active_; }

protected:
    bool start(QByteArrayView image) override;

private:
    PulseWavePlayer server_;
    SdlWavePlayer sdl_;
    WavePlayer *active_ = nullptr;
};

/*
 * Before each effect, picks the sound server or else SDL, then starts the effect on the one that
 * opened.
 */
#include "sound/EffectPlayer.h"

#include <QtGlobal>

namespace {

bool serverWanted()
{
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    return driver.isEmpty() || driver == "pulseaudio" || driver == "pulse";
}

} // namespace

bool EffectPlayer::prepare()
{
    WavePlayer *chosen = nullptr;
    if (serverWanted() && server_.prepare())
        chosen = &server_;
    else if (sdl_.prepare())
        chosen = &sdl_;
    // A server that answers again takes over from SDL, whose effect would otherwise play on unseen
    // by isPlaying().
    if (active_ && active_ != chosen)
        active_->stop();
    active_ = chosen;
    return active_ != nullptr;
}

void EffectPlayer::stop()
{
    if (active_)
        active_->stop();
}

bool EffectPlayer::start(QByteArrayView image) { return prepare() && startOn(*active_, image); }

#pragma once

#include "sound/WavePlayer.h"

#include <QByteArray>

#include <array>
#include <memory>

// The four built-in effects, played fire-and-forget through the wave player.
// Ids: 61 a move, 62 a Normal game dealt, 63 the Super Hard game dealt,
// 64 the Help overlay shown or hidden. The effects are read once, when the module is
// made, so that a move plays its effect from memory.
class Sounds
{
public:
    explicit Sounds(std::unique_ptr<WavePlayer> player);

    // What the yield after starting an effect lets run.
    enum class Yield {
        AllEvents,       // every pending window event, input included
        AllButUserInput, // repaints, timers and the rest; mouse and keys wait in their queue
    };

    // Starts effect `id` unless one of ours still plays, then lets the pending window
    // events that `yield` names run before returning.
    void PlaySnd(qint16 id, Yield yield = Yield::AllEvents);

    // Stops the effect that plays, if any; returns when it is silent.
    void StopSnd();

    // The bytes of the effect accepted last; they stay valid while it plays.
    const QByteArray &soundBuffer() const { return SoundBuffer; }

    // The stored WAV image of effect `id`, exactly as it is embedded.
    static QByteArray readEffect(qint16 id);

private:
    static constexpr qint16 FirstId = 61;

    std::unique_ptr<WavePlayer> player_;
    std::array<QByteArray, 4> effects_; // ids 61 to 64
    QByteArray SoundBuffer;
};

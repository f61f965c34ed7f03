#pragma once

#include "sound/DevicePlayer.h"

#include "sound/PulseLibrary.h"

#include <chrono>
#include <optional>
#include <vector>

// The wave player on a PulseAudio sound server (PipeWire serves the same protocol).
// Nothing here waits for the server: the connection and the streams are made by the
// server's own loop thread as it answers, and the window thread only hands effects
// over, so a slow or frozen server costs sound, never the game. An effect the server
// cannot start within its own length is dropped.
//
// Each sample format has a stream, left to run dry between effects, with a prebuffer
// of a millisecond and a target of two. Its samples go as signed 16-bit, which runs
// dry as silence on every server, and each effect is written whole, closed by
// silence, so that no server holds its last samples back waiting for more.
class PulseWavePlayer : public DevicePlayer
{
public:
    // A connection that has played nothing for `quietReleaseMs` is closed.
    explicit PulseWavePlayer(int quietReleaseMs = 5000);
    ~PulseWavePlayer() override;
    PulseWavePlayer(const PulseWavePlayer &) = delete;
    PulseWavePlayer &operator=(const PulseWavePlayer &) = delete;

    bool isOpen() const override { return loop_ != nullptr; }
    // Drops what the server holds of our effects; returns without waiting for it.
    void stop() override;

    // The streams this player holds on the server.
    int streamsHeld();

protected:
    bool start(QByteArrayView image) override;
    // Connected, or still connecting: a server that takes its time is not gone.
    bool isStillThere() override;
    // Starts connecting; false when no server takes the connection at all.
    bool openDevice() override;
    void closeDevice() override;

private:
    using Clock = std::chrono::steady_clock;

    // An effect as the server takes it.
    struct Effect
    {
        QByteArray image;
        pa_sample_spec spec;
        QByteArray samples; // signed 16-bit, the closing silence included
        std::chrono::milliseconds length;
    };
    struct Stream
    {
        pa_sample_spec spec;
        pa_stream *stream;
    };
    struct Pending
    {
        pa_sample_spec spec;
        QByteArray samples;
        Clock::time_point until;
    };

    const Effect *prepared(QByteArrayView image);
    // With the loop locked.
    void sendPending();
    pa_stream *streamFor(const pa_sample_spec &spec);
    static void changed(void *self);

    std::optional<PulseLibrary> pulse_;
    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    // Each effect converted the first time it plays, kept for the player's life.
    std::vector<Effect> effects_;
    // Under the loop's lock: the streams, and the effect waiting for its stream.
    std::vector<Stream> streams_;
    std::optional<Pending> pending_;
};

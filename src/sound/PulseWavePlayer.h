#pragma once

#include "sound/WavePlayer.h"

#include "sound/PulseLibrary.h"

#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

// The wave player on a PulseAudio sound server (PipeWire serves the same protocol).
// Each sample format has a stream that is left to run dry between effects, with a
// prebuffer of a millisecond and a target of two: an effect is written to it whole
// when it starts, so the server starts it at once and has all of it in hand, and
// nothing streams between effects. The effects go in their own formats, which the
// server converts. A connection quiet for a few seconds is let go, so that the device
// can sleep; a server that goes away is looked for again on a later sound.
class PulseWavePlayer : public WavePlayer
{
public:
    // A connection that has played nothing for `quietReleaseMs` is closed.
    explicit PulseWavePlayer(int quietReleaseMs = 5000);
    ~PulseWavePlayer() override;
    PulseWavePlayer(const PulseWavePlayer &) = delete;
    PulseWavePlayer &operator=(const PulseWavePlayer &) = delete;

    // Connects to the server ahead of the first sound; true when connected.
    bool prepare();

    bool isOpen() const { return loop_ != nullptr; }
    bool isPlaying() override;
    void stop() override;

protected:
    bool start(QByteArrayView image) override;

private:
    struct Stream
    {
        pa_sample_spec spec;
        pa_stream *stream;
    };

    bool connect();
    void disconnect();
    bool connected() const;
    pa_stream *streamFor(const pa_sample_spec &spec);

    const int quietReleaseMs_;
    QTimer release_;
    std::optional<PulseLibrary> pulse_;
    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    std::vector<Stream> streams_;
    pa_stream *playing_ = nullptr;
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextAttempt_{};
    Clock::time_point end_{}; // when the effect started last has been heard
};

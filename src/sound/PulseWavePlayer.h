#pragma once

#include "sound/DevicePlayer.h"

#include "sound/PulseLibrary.h"

#include <optional>
#include <vector>

// The wave player on a PulseAudio sound server (PipeWire serves the same protocol).
// Each sample format has a stream that is left to run dry between effects, with a
// prebuffer of a millisecond and a target of two: an effect is written to it whole
// when it starts, so the server starts it at once and has all of it in hand, and
// nothing streams between effects. The effects go in their own formats, which the
// server converts.
class PulseWavePlayer : public DevicePlayer
{
public:
    // A connection that has played nothing for `quietReleaseMs` is closed.
    explicit PulseWavePlayer(int quietReleaseMs = 5000);
    ~PulseWavePlayer() override;
    PulseWavePlayer(const PulseWavePlayer &) = delete;
    PulseWavePlayer &operator=(const PulseWavePlayer &) = delete;

    bool isOpen() const override { return loop_ != nullptr; }
    void stop() override;

protected:
    bool start(QByteArrayView image) override;
    bool isStillThere() override;
    bool openDevice() override;
    void closeDevice() override;

private:
    struct Stream
    {
        pa_sample_spec spec;
        pa_stream *stream;
    };

    pa_stream *streamFor(const pa_sample_spec &spec);
    static void wake(void *self);

    std::optional<PulseLibrary> pulse_;
    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    std::vector<Stream> streams_;
    pa_stream *playing_ = nullptr;
};

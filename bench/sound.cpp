// Sound benchmark, run against one sound server ($PULSE_SERVER) with a null sink
// named $KVADRIX_SINK, recorded through its monitor. Everything is measured against
// the silent level, 0: a DC offset, a step or a clipped click shows in the figures.
// - Latency: from a mouse-down on a tile to the click's first sample above -40 dBFS,
//   beside a bare client that writes the same click whole on a trigger, on the same
//   server in the same run (its stream, like the game's, runs dry between clicks).
// - Forty moves with half the processors busy: each click's span, how far the sink is
//   from silence between the clicks, full-scale steps and clipped samples.
// - Each effect alone: how long it is heard, and what surrounds it.

#include "board/Board.h"
#include "sound/EffectPlayer.h"
#include "sound/Sounds.h"
#include "toolkit/PictureBox.h"
#include "window/Form15.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <pulse/simple.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rate = 48000;
constexpr int MinusFortyDb = 327;
constexpr int FullScale = 32767;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Records the monitor with parec, keeping each frame's louder channel, signed, and
// when it was heard.
class Recorder
{
public:
    Recorder()
    {
        const QByteArray command = "exec parec --device=" + qgetenv("KVADRIX_SINK") +
                                   ".monitor --format=s16le --channels=2 --rate=48000 --raw --latency-msec=2 2>/dev/null";
        pipe_ = popen(command.constData(), "r");
        thread_ = std::thread([this] { run(); });
    }
    ~Recorder()
    {
        stop_ = true;
        if (pipe_)
            pclose(pipe_);
        thread_.join();
    }

    struct Frame
    {
        Clock::time_point heard;
        int value; // the channel farther from silence
    };

    // The frames heard from `from` on.
    std::vector<Frame> since(Clock::time_point from)
    {
        std::lock_guard lock(mutex_);
        const auto first = std::find_if(frames_.begin(), frames_.end(), [&](const Frame &f) { return f.heard >= from; });
        return {first, frames_.end()};
    }

private:
    void run()
    {
        int16_t chunk[2 * 256];
        while (!stop_ && pipe_) {
            const std::size_t n = fread(chunk, 4, 256, pipe_);
            if (n == 0)
                break;
            const auto now = Clock::now();
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < n; ++i) {
                // A frame read in this chunk was heard (n - i) frames before it arrived.
                const auto heard = now - std::chrono::microseconds((n - i) * 1000000 / Rate);
                const int l = chunk[2 * i], r = chunk[2 * i + 1];
                frames_.push_back({heard, std::abs(l) >= std::abs(r) ? l : r});
            }
        }
    }

    FILE *pipe_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Frame> frames_;
};

// What a stretch of the recording holds: its loud span (first to last frame above
// -40 dBFS) and, outside that span, how far it is from silence.
struct Heard
{
    bool found = false;
    Clock::time_point first;
    double spanMs = 0;
    long frames = 0, notSilent = 0; // outside the span: frames, and those not at 0
    int loudestOutside = 0;
    double meanOutside = 0; // the DC offset
    long steps = 0;         // jumps of half the full scale or more from one frame to the next
    long clipped = 0;       // frames at full scale
};

Heard analyse(const std::vector<Recorder::Frame> &frames)
{
    Heard h;
    std::size_t first = frames.size(), last = 0;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (std::abs(frames[i].value) > MinusFortyDb) {
            first = std::min(first, i);
            last = i;
        }
    h.found = first < frames.size();
    if (h.found) {
        h.first = frames[first].heard;
        h.spanMs = 1000.0 * double(last - first + 1) / Rate;
    }
    double sum = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int v = frames[i].value;
        h.clipped += std::abs(v) >= FullScale;
        if (i > 0)
            h.steps += std::abs(v - frames[i - 1].value) >= FullScale;
        if (h.found && i >= first && i <= last)
            continue;
        ++h.frames;
        h.notSilent += v != 0;
        h.loudestOutside = std::max(h.loudestOutside, std::abs(v));
        sum += v;
    }
    h.meanOutside = h.frames ? sum / double(h.frames) : 0;
    return h;
}

// The click as signed 16-bit, closed by the same silence as the game's.
std::vector<int16_t> clickSamples()
{
    const QByteArray wav = Sounds::readEffect(61);
    const qsizetype data = wav.indexOf("data") + 8;
    const int count = int(quint8(wav[data - 4]) | quint8(wav[data - 3]) << 8);
    std::vector<int16_t> samples(std::size_t(count + 11025 / 5), 0);
    for (int i = 0; i < count; ++i)
        samples[std::size_t(i)] = int16_t((quint8(wav[data + i]) - 128) * 256);
    return samples;
}

// A bare client on the same server: a stream of the click's format with the game's
// buffer (1 ms prebuffer, 2 ms target), left dry, the click written whole when
// triggered.
class BareClient
{
public:
    BareClient()
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 11025, 1};
        const uint32_t ms = 11025 * 2 / 1000;
        const pa_buffer_attr attr{uint32_t(-1), 2 * ms, ms, uint32_t(-1), uint32_t(-1)};
        stream_ = pa_simple_new(nullptr, "bare client", PA_STREAM_PLAYBACK, nullptr, "click", &spec, nullptr, &attr,
                                nullptr);
        if (stream_)
            thread_ = std::thread([this] { run(); });
    }
    ~BareClient()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        if (stream_)
            pa_simple_free(stream_);
    }
    bool ready() const { return stream_ != nullptr; }
    void trigger()
    {
        {
            std::lock_guard lock(mutex_);
            triggered_ = true;
        }
        wake_.notify_all();
    }

private:
    void run()
    {
        const std::vector<int16_t> click = clickSamples();
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return triggered_ || stop_; });
            if (stop_)
                return;
            triggered_ = false;
            lock.unlock();
            if (pa_simple_write(stream_, click.data(), click.size() * 2, nullptr) < 0)
                return;
        }
    }

    pa_simple *stream_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool triggered_ = false, stop_ = false;
};

struct Spread
{
    double median = 0, p90 = 0;
};

Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[std::min(values.size() - 1, values.size() * 9 / 10)]};
}

void report(const char *what, const Heard &h)
{
    std::printf("%-44s %6.1f ms heard; outside it: %5.1f %% not silent, loudest %5d, mean %7.1f, %ld steps, %ld clipped\n",
                what, h.spanMs, h.frames ? 100.0 * double(h.notSilent) / double(h.frames) : 0.0, h.loudestOutside,
                h.meanOutside, h.steps, h.clipped);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir lock;
    auto player = std::make_unique<EffectPlayer>();
    EffectPlayer *device = player.get();
    Sounds sounds(std::move(player));
    Form15 form(sounds, lock.filePath(QStringLiteral("lock")));
    form.Form_Load();
    form.show();
    if (!device->prepare()) {
        std::fprintf(stderr, "sound_bench: no sound device\n");
        return 1;
    }
    Recorder recorder;
    QTest::qWait(1000);
    std::printf("device: %s\n",
                dynamic_cast<const PulseWavePlayer *>(device->active()) ? "the sound server's own protocol" : "SDL");

    // Game and bare client in turns, so that both meet the same load.
    constexpr int Trials = 30;
    std::vector<double> game, bare;
    {
        BareClient client;
        QTest::qWait(300);
        for (int trial = 0; client.ready() && trial < Trials; ++trial) {
            auto start = Clock::now();
            client.trigger();
            QTest::qWait(250);
            if (const Heard h = analyse(recorder.since(start)); h.found)
                bare.push_back(millis(h.first - start));
            form.deal(board::NormalLayouts[0]);
            QTest::qWait(50);
            start = Clock::now();
            QTest::mousePress(form.cell(12), Qt::LeftButton); // slides into the blank in cell 16
            QTest::qWait(250);
            if (const Heard h = analyse(recorder.since(start)); h.found)
                game.push_back(millis(h.first - start));
        }
    }
    const Spread g = spread(game), b = spread(bare);
    std::printf("%-44s %8s %8s\n", "first sample above -40 dBFS, ms", "median", "90th");
    std::printf("%-44s %8.1f %8.1f   (%zu heard of %d)\n", "kvadrix, from the mouse-down", g.median, g.p90, game.size(),
                Trials);
    std::printf("%-44s %8.1f %8.1f   (%zu heard of %d)\n", "bare client, from its trigger", b.median, b.p90, bare.size(),
                Trials);
    if (b.median > 0 && b.p90 > 0)
        std::printf("%-44s %8.2f %8.2f   (goal: 1.3 and 1.5)\n", "ratio to the bare client", g.median / b.median,
                    g.p90 / b.p90);

    // Forty moves in a row with half the processors busy, the sink between them too.
    {
        std::atomic<bool> busy{true};
        std::vector<std::thread> loads;
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency() / 2); ++i)
            loads.emplace_back([&busy] {
                volatile unsigned long spin = 0;
                while (busy)
                    spin = spin + 1;
            });
        double shortest = 1e9, longest = 0;
        int heard = 0;
        Heard worst;
        for (int move = 0; move < 40; ++move) {
            form.deal(board::NormalLayouts[0]);
            QTest::qWait(120);
            const auto start = Clock::now();
            QTest::mousePress(form.cell(12), Qt::LeftButton);
            QTest::qWait(400);
            const Heard h = analyse(recorder.since(start));
            if (!h.found)
                continue;
            ++heard;
            shortest = std::min(shortest, h.spanMs);
            longest = std::max(longest, h.spanMs);
            worst.notSilent += h.notSilent;
            worst.frames += h.frames;
            worst.loudestOutside = std::max(worst.loudestOutside, h.loudestOutside);
            worst.meanOutside = std::abs(h.meanOutside) > std::abs(worst.meanOutside) ? h.meanOutside : worst.meanOutside;
            worst.steps += h.steps;
            worst.clipped += h.clipped;
        }
        busy = false;
        for (std::thread &t : loads)
            t.join();
        std::printf("clicks under load: %d of 40 heard, %.1f to %.1f ms\n", heard, shortest, longest);
        worst.spanMs = longest;
        report("  the forty, the longest span", worst);
    }

    // A burst of moves as fast as a hand can't: what one move costs with the real
    // player, its sound yield and its repaint included.
    constexpr int Burst = 1000;
    form.deal(board::NormalLayouts[0]);
    QTest::qWait(700);
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < Burst; ++i) {
        QTest::mousePress(form.cell(i % 2 ? 16 : 12), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    std::printf("%-44s %8.3f\n", "one move in a burst of 1000, ms", double(burst.nsecsElapsed()) / 1e6 / Burst);

    // Each effect alone, and after the chirp the click again: the chirp's stream stays
    // open beside the click's.
    const struct
    {
        qint16 id;
        const char *name;
    } effects[] = {{61, "61 click (65 ms)"}, {62, "62 swell (516 ms)"}, {63, "63 bursts (346 ms)"},
                   {64, "64 chirp (180 ms)"}, {61, "61 click after the chirp"}};
    for (const auto &effect : effects) {
        QTest::qWait(700);
        const auto start = Clock::now();
        sounds.PlaySnd(effect.id);
        QTest::qWait(1500);
        report(effect.name, analyse(recorder.since(start)));
    }
    return 0;
}

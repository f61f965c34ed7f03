// Sound benchmark: from a mouse-down on a tile to the click's first sample at the
// sound server, beside the floor a bare client reaches (a tone started on a trigger,
// 2 ms target latency), and how long each effect is heard. The server is the one in
// $PULSE_SERVER with a null sink called "bench", recorded through its monitor.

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
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <pulse/simple.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rate = 48000;

// Records the monitor with parec; keeps, for every sample frame, when it arrived.
class Recorder
{
public:
    Recorder()
    {
        pipe_ = popen("exec parec --device=bench.monitor --format=s16le --channels=2 --rate=48000 --raw "
                      "--latency-msec=2 2>/dev/null",
                      "r");
        thread_ = std::thread([this] { run(); });
    }
    ~Recorder()
    {
        stop_ = true;
        if (pipe_)
            pclose(pipe_);
        thread_.join();
    }

    // Time of the first frame above `level` after `from`, the last such frame's
    // distance from the first, and the longest run of quieter frames between them.
    bool find(Clock::time_point from, Clock::time_point &first, long &heardFrames, int level = 40,
              long *longestGap = nullptr)
    {
        std::lock_guard lock(mutex_);
        long firstIndex = -1, lastIndex = -1, gap = 0, run = 0;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            if (frames_[i].arrived < from)
                continue;
            if (frames_[i].peak <= level) {
                run += firstIndex >= 0;
                continue;
            }
            if (firstIndex < 0)
                firstIndex = long(i);
            gap = std::max(gap, run);
            run = 0;
            lastIndex = long(i);
        }
        if (firstIndex < 0)
            return false;
        first = frames_[std::size_t(firstIndex)].arrived;
        heardFrames = lastIndex - firstIndex + 1;
        if (longestGap)
            *longestGap = gap;
        return true;
    }

private:
    struct Frame
    {
        Clock::time_point arrived;
        int peak;
    };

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
                frames_.push_back({heard, std::max(std::abs(chunk[2 * i]), std::abs(chunk[2 * i + 1]))});
            }
        }
    }

    FILE *pipe_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Frame> frames_;
};

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The floor: a bare client that streams silence a millisecond at a time and starts a
// 50 ms tone the moment it is triggered.
class FloorClient
{
public:
    FloorClient()
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, Rate, 2};
        const pa_buffer_attr attr{uint32_t(-1), 2 * Rate * 4 / 1000, uint32_t(-1), uint32_t(-1), uint32_t(-1)};
        stream_ = pa_simple_new(nullptr, "floor", PA_STREAM_PLAYBACK, "bench", "floor tone", &spec, nullptr, &attr,
                                nullptr);
        if (stream_)
            thread_ = std::thread([this] { run(); });
    }
    ~FloorClient()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (stream_)
            pa_simple_free(stream_);
    }
    bool ready() const { return stream_ != nullptr; }
    void trigger() { toneLeft_ = Rate / 20; }

private:
    void run()
    {
        int16_t chunk[2 * Rate / 1000];
        long phase = 0;
        while (!stop_) {
            for (std::size_t i = 0; i < std::size(chunk) / 2; ++i) {
                const bool tone = toneLeft_ > 0 && toneLeft_-- > 0;
                const int16_t s = tone ? int16_t((phase++ / 24) % 2 ? 8000 : -8000) : 0; // 1 kHz square
                chunk[2 * i] = chunk[2 * i + 1] = s;
            }
            if (pa_simple_write(stream_, chunk, sizeof chunk, nullptr) < 0)
                return;
        }
    }

    pa_simple *stream_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> toneLeft_{0};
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

    constexpr int Trials = 30;
    std::vector<double> floor;
    {
        FloorClient client;
        QTest::qWait(300);
        for (int trial = 0; client.ready() && trial < Trials; ++trial) {
            const auto start = Clock::now();
            client.trigger();
            QTest::qWait(150);
            Clock::time_point first;
            long frames = 0;
            if (recorder.find(start, first, frames))
                floor.push_back(millis(first - start));
        }
    }
    QTest::qWait(300);

    std::vector<double> latencies;
    for (int trial = 0; trial < Trials; ++trial) {
        form.deal(board::NormalLayouts[0]);
        const auto start = Clock::now();
        QTest::mousePress(form.cell(12), Qt::LeftButton); // slides into the blank in cell 16
        QTest::qWait(250);
        Clock::time_point first;
        long frames = 0;
        if (recorder.find(start, first, frames))
            latencies.push_back(millis(first - start));
    }
    std::printf("device: %s\n", dynamic_cast<const PulseWavePlayer *>(device->active()) ? "the sound server's own protocol" : "SDL");
    const Spread game = spread(latencies), bare = spread(floor);
    std::printf("%-52s %8s %8s\n", "first audible sample, ms", "median", "90th");
    std::printf("%-52s %8.1f %8.1f\n", "kvadrix, from the mouse-down", game.median, game.p90);
    std::printf("%-52s %8.1f %8.1f\n", "floor client, from its trigger", bare.median, bare.p90);
    if (bare.median > 0 && bare.p90 > 0)
        std::printf("%-52s %8.1f %8.1f   (goal: 2.5 and 3)\n", "ratio to the floor", game.median / bare.median,
                    game.p90 / bare.p90);

    // Forty moves in a row, heard whole with half the processors busy: each click's
    // span above -40 dBFS, and the longest silence inside it.
    {
        constexpr int MinusFortyDb = 327;
        std::atomic<bool> busy{true};
        std::vector<std::thread> loads;
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency() / 2); ++i)
            loads.emplace_back([&busy] {
                volatile unsigned long spin = 0;
                while (busy)
                    spin = spin + 1;
            });
        double shortest = 1e9, longest = 0;
        long worstGap = 0;
        int heard = 0;
        for (int move = 0; move < 40; ++move) {
            form.deal(board::NormalLayouts[0]);
            QTest::qWait(120);
            const auto start = Clock::now();
            QTest::mousePress(form.cell(12), Qt::LeftButton);
            QTest::qWait(150);
            Clock::time_point first;
            long frames = 0, gap = 0;
            if (!recorder.find(start, first, frames, MinusFortyDb, &gap))
                continue;
            ++heard;
            shortest = std::min(shortest, 1000.0 * double(frames) / Rate);
            longest = std::max(longest, 1000.0 * double(frames) / Rate);
            worstGap = std::max(worstGap, gap);
        }
        busy = false;
        for (std::thread &t : loads)
            t.join();
        std::printf("%-52s %d of 40, %.1f to %.1f ms, longest silence inside %.2f ms\n",
                    "clicks heard whole under load (above -40 dBFS)", heard, shortest, longest,
                    1000.0 * double(worstGap) / Rate);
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
    std::printf("%-52s %8.3f\n", "one move in a burst of 1000, ms", double(burst.nsecsElapsed()) / 1e6 / Burst);

    const struct
    {
        qint16 id;
        double nominal;
    } effects[] = {{61, 65}, {62, 516}, {63, 346}, {64, 180}};
    for (const auto &effect : effects) {
        QTest::qWait(700);
        const auto start = Clock::now();
        sounds.PlaySnd(effect.id);
        QTest::qWait(900);
        Clock::time_point first;
        long frames = 0;
        if (recorder.find(start, first, frames))
            std::printf("effect %d heard for %6.1f ms of its %5.0f ms (louder than the noise floor)\n", effect.id,
                        1000.0 * double(frames) / Rate, effect.nominal);
    }
    return 0;
}

// Sound benchmark: from a mouse-down on a tile to the click's first sample at the
// sound server, and how long each effect is heard. The server is the one in
// $PULSE_SERVER with a null sink called "bench", recorded through its monitor.

#include "board/Board.h"
#include "sound/SdlWavePlayer.h"
#include "sound/Sounds.h"
#include "toolkit/PictureBox.h"
#include "window/Form15.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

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

    // Time of the first non-silent frame after `from`, and the last non-silent frame's
    // distance from the first, in frames.
    bool find(Clock::time_point from, Clock::time_point &first, long &heardFrames)
    {
        std::lock_guard lock(mutex_);
        long firstIndex = -1, lastIndex = -1;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            if (frames_[i].arrived < from || !frames_[i].loud)
                continue;
            if (firstIndex < 0)
                firstIndex = long(i);
            lastIndex = long(i);
        }
        if (firstIndex < 0)
            return false;
        first = frames_[std::size_t(firstIndex)].arrived;
        heardFrames = lastIndex - firstIndex + 1;
        return true;
    }

private:
    struct Frame
    {
        Clock::time_point arrived;
        bool loud;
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
                frames_.push_back({heard, std::abs(chunk[2 * i]) > 40 || std::abs(chunk[2 * i + 1]) > 40});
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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir lock;
    auto player = std::make_unique<SdlWavePlayer>();
    SdlWavePlayer *device = player.get();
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

    std::vector<double> latencies;
    for (int trial = 0; trial < 15; ++trial) {
        form.deal(board::NormalLayouts[0]);
        const auto start = Clock::now();
        QTest::mousePress(form.cell(12), Qt::LeftButton); // slides into the blank in cell 16
        QTest::qWait(250);
        Clock::time_point first;
        long frames = 0;
        if (recorder.find(start, first, frames))
            latencies.push_back(millis(first - start));
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("device: %d Hz, %d frames a buffer\n", device->deviceSpec().freq, device->deviceSpec().samples);
    if (!latencies.empty())
        std::printf("%-44s %8.1f %8.1f %8.1f\n", "mouse-down to first sample, ms (min/med/max)", latencies.front(),
                    latencies[latencies.size() / 2], latencies.back());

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

// Makes the four sound effects as WAV images, byte for byte the same on every run.
//   soundgen OUTPUT_FOLDER     (writes 61.wav to 64.wav)

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Effect
{
    int id;
    int channels;
    int rate;
    int frames;
    bool factChunk;
    int trailingBytes;                          // zero bytes after the RIFF image
    std::function<double(int, int)> sample;     // (frame, channel) -> -1 .. 1
};

void put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t> &out, uint32_t v)
{
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

void tag(std::vector<uint8_t> &out, const char *fourCC)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(fourCC[i]));
}

std::vector<uint8_t> waveImage(const Effect &e)
{
    const uint32_t dataBytes = uint32_t(e.frames * e.channels);
    const uint32_t pad = dataBytes % 2;
    const uint32_t riffSize = 4 + (8 + 16) + (e.factChunk ? 8 + 4 : 0) + 8 + dataBytes + pad;
    std::vector<uint8_t> out;
    tag(out, "RIFF");
    put32(out, riffSize);
    tag(out, "WAVE");
    tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);                                  // PCM
    put16(out, uint16_t(e.channels));
    put32(out, uint32_t(e.rate));
    put32(out, uint32_t(e.rate * e.channels));      // bytes per second
    put16(out, uint16_t(e.channels));               // block align
    put16(out, 8);
    if (e.factChunk) {
        tag(out, "fact");
        put32(out, 4);
        put32(out, uint32_t(e.frames));
    }
    tag(out, "data");
    put32(out, dataBytes);
    for (int f = 0; f < e.frames; ++f)
        for (int c = 0; c < e.channels; ++c) {
            const double v = std::fmax(-1.0, std::fmin(1.0, e.sample(f, c)));
            out.push_back(uint8_t(std::lround(128.0 + 127.0 * v)));
        }
    if (pad)
        out.push_back(0x80);
    out.insert(out.end(), size_t(e.trailingBytes), 0);
    return out;
}

// A deterministic noise source: the same sequence on every machine.
double noise(uint32_t n)
{
    n = n * 747796405u + 2891336453u;
    n = ((n >> ((n >> 28) + 4)) ^ n) * 277803737u;
    n = (n >> 22) ^ n;
    return double(n) / 2147483647.5 - 1.0;
}

constexpr double Tau = 6.283185307179586;

// A short click near 1.2 kHz that dies away at once.
double click(int f, int)
{
    const double t = f / 11025.0;
    return 0.9 * std::exp(-t / 0.009) * std::sin(Tau * 1200.0 * t);
}

// A tone sweeping from 600 to 1000 Hz that swells from silence and stops short.
double swell(int f, int)
{
    const double length = 5684 / 11025.0, t = f / 11025.0;
    const double phase = Tau * (600.0 * t + 400.0 * t * t / (2 * length));
    return 0.85 * (t / length) * std::sin(phase);
}

// Three short noisy bursts, the third after a brief silence.
double bursts(int f, int)
{
    const double t = f / 11025.0;
    const double starts[] = {0.0, 0.095, 0.245};
    for (double start : starts) {
        const double into = t - start;
        if (into >= 0 && into < 0.085)
            return 0.8 * std::exp(-into / 0.04) * (0.7 * noise(uint32_t(f)) + 0.3 * std::sin(Tau * 300.0 * t));
    }
    return 0.0;
}

// A chirp rising from 1.5 to 3.4 kHz as it fades; the right channel a shade softer.
double chirp(int f, int channel)
{
    const double length = 3962 / 22050.0, t = f / 22050.0;
    const double phase = Tau * (1500.0 * t + 1900.0 * t * t / (2 * length));
    const double fade = 1.0 - t / length;
    return (channel == 0 ? 0.8 : 0.74) * fade * std::sin(phase);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::vector<Effect> effects = {
        {61, 1, 11025, 715, true, 0, click},
        {62, 1, 11025, 5684, true, 0, swell},
        {63, 1, 11025, 3817, false, 2, bursts},
        {64, 2, 22050, 3962, true, 0, chirp},
    };
    for (const Effect &effect : effects) {
        const std::vector<uint8_t> bytes = waveImage(effect);
        const std::string path = std::string(argv[1]) + "/" + std::to_string(effect.id) + ".wav";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

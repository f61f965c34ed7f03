/*
 * Tests the sound effects from their stored bytes to what an audio device receives. The embedded
 * WAV images are walked chunk by chunk, and the rule that a new effect is dropped while one plays
 * is checked with a player that logs its calls. The SDL player runs on SDL's disk driver, whose
 * recording is compared with a conversion made separately. A fake device covers lost devices and
 * failed opens. The driver is chosen through environment variables, which must be set before the
 * player opens its device.
 */
#include "GameFixture.h"

#include "sound/DevicePlayer.h"
#include "sound/SdlWavePlayer.h"
#include "sound/Sounds.h"

#include <QFile>

#include <cstring>
#include <QtEndian>

namespace {

// Reads at any alignment but checks no bounds: the caller must leave four bytes from `at`, or two
// for le16.
quint32 le32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 le16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

using Samples = std::vector<qint16>; // 16-bit stereo, interleaved

// Takes the bytes as 16-bit samples in the machine's own order, which holds only while the device
// format is AUDIO_S16SYS. An unreadable file gives no samples.
Samples readCapture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = file.readAll();
    const auto *begin = reinterpret_cast<const qint16 *>(raw.constData());
    return Samples(begin, begin + raw.size() / 2);
}

// The effect as the device should receive it, converted on its own by SDL.
Samples expectedSamples(qint16 id, const SDL_AudioSpec &device)
{
    const QByteArray wav = Sounds::readEffect(id);
    SDL_AudioSpec source{};
    Uint8 *data = nullptr;
    Uint32 length = 0;
    // Only the RIFF image is handed over, without bytes that trail it. The argument 1 makes SDL
    // close the stream itself.
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.constData(), int(WavePlayer::riffImageLength(wav))), 1,
                        &source, &data, &length))
        return {};
    SDL_AudioCVT cvt{};
    SDL_BuildAudioCVT(&cvt, source.format, source.channels, source.freq, device.format, device.channels, device.freq);
    // SDL_ConvertAudio works in place, so the buffer needs room for the largest intermediate
    // result, len * len_mult, and not just for the source.
    std::vector<Uint8> buffer(std::size_t(length) * std::size_t(cvt.len_mult));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = int(length);
    SDL_ConvertAudio(&cvt);
    const auto *begin = reinterpret_cast<const qint16 *>(buffer.data());
    // len_cvt is the converted length in bytes, two to a sample.
    return Samples(begin, begin + cvt.len_cvt / 2);
}

// Index of the first sample that isn't zero, rounded down to the start of its stereo frame: 7
// becomes 6. Pure silence gives -1.
qsizetype firstSound(const Samples &samples)
{
    const auto found = std::find_if(samples.begin(), samples.end(), [](qint16 s) { return s != 0; });
    return found == samples.end() ? -1 : qsizetype(found - samples.begin()) / 2 * 2;
}

// Plays one effect through SDL's disk driver, which writes what reaches the device.
struct DiskRun
{
    SDL_AudioSpec device{};
    // Counted in frames at the device's rate, after conversion.
    int effectFrames = 0;
    Samples capture;
};

// Sets an environment variable for as long as it lives, then puts back what was there.
class Setting
{
public:
    // Both old values are read in the initialiser list, before the body overwrites the variable.
    Setting(const char *name, const QByteArray &value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so had_
    // decides between putting back and unsetting.
    ~Setting() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }
    // A copy would put the old value back a second time, possibly over a newer setting.
    Setting(const Setting &) = delete;
    Setting &operator=(const Setting &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char *name_;
    QByteArray old_;
    bool had_;
};

// The inner block destroys the player before the recording is read, so the file is complete by
// then, and the settings outlive the player. A failed check returns from this helper only; callers
// must ask currentTestFailed().
void playThroughDisk(qint16 id, const QString &file, DiskRun &run)
{
    const Setting driver("SDL_AUDIODRIVER", "disk");
    const Setting output("SDL_DISKAUDIOFILE", QFile::encodeName(file));
    {
        auto player = std::make_unique<SdlWavePlayer>();
        // Sounds takes ownership on the next line; this pointer is good only while `sounds` lives.
        SdlWavePlayer *device = player.get();
        Sounds sounds(std::move(player));
        QVERIFY(device->prepare());
        sounds.PlaySnd(id);
        run.device = device->deviceSpec();
        run.effectFrames = device->lastEffectFrames();
        // The whole effect, and two device buffers of silence after it.
        QTRY_VERIFY_WITH_TIMEOUT(device->framesTaken() >= run.effectFrames + 2 * run.device.samples, 60000);
    }
    run.capture = readCapture(file);
}

// A device that can go away or refuse to open, counting what was done to it.
class FakeDevice : public DevicePlayer
{
public:
    FakeDevice() : DevicePlayer(60000) {}
    bool there = true;  // the open device still answers
    bool opens = true;  // opening succeeds
    int opened = 0, closed = 0;

    bool isOpen() const override { return open_; }
    void stop() override { silenced(); }

protected:
    bool start(QByteArrayView) override
    {
        if (!prepare())
            return false;
        // A minute is far longer than the tests take, so an effect that is over before then was
        // ended by the device logic, not by time running out.
        started(std::chrono::minutes(1));
        return true;
    }
    bool isStillThere() override { return there; }
    bool openDevice() override
    {
        ++opened;
        open_ = opens;
        return opens;
    }
    void closeDevice() override
    {
        ++closed;
        open_ = false;
    }

private:
    bool open_ = false;
};

} // namespace

class TestSounds : public QObject
{
    Q_OBJECT

private slots:
    void embeddedImages_data();
    void embeddedImages();
    void aNewEffectIsDroppedWhileOnePlays();
    void stopThenHelpSound();
    void moveRightAfterNormalIsSilent();
    void sdlPlaysEachEffectWhole_data();
    void sdlPlaysEachEffectWhole();
    void quietDeviceIsReleasedAndReopened();
    void sdlStopSilencesAtOnce();
    void goneDeviceIsOpenedAfresh();
    void failedOpenIsRetriedAfterAPause();
    void noDeviceMeansSilence();
};

void TestSounds::embeddedImages_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("riffSize");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("trailing");
    // The sizes follow from the chunks. For 61 the RIFF size is 4 for "WAVE", 24 for fmt, 12 for
    // fact and 8 + 715 + 1 pad byte for data: 764, and 772 with the 8-byte RIFF header. Effect 63
    // has two more bytes after its image: 3854 + 8 + 2 = 3864.
    QTest::newRow("61 click") << 61 << 772 << 764 << QStringList{"fmt  16", "fact 4", "data 715"} << 1 << 11025 << 715 << 0;
    QTest::newRow("62 swell") << 62 << 5740 << 5732 << QStringList{"fmt  16", "fact 4", "data 5684"} << 1 << 11025 << 5684 << 0;
    QTest::newRow("63 bursts") << 63 << 3864 << 3854 << QStringList{"fmt  16", "data 3817"} << 1 << 11025 << 3817 << 2;
    QTest::newRow("64 chirp") << 64 << 7980 << 7972 << QStringList{"fmt  16", "fact 4", "data 7924"} << 2 << 22050 << 3962 << 0;
}

void TestSounds::embeddedImages()
{
    QFETCH(int, id);
    QFETCH(int, bytes);
    QFETCH(int, riffSize);
    QFETCH(QStringList, chunks);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, frames);
    QFETCH(int, trailing);
    const QByteArray wav = Sounds::readEffect(qint16(id));
    QCOMPARE(int(wav.size()), bytes);
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(int(le32(wav, 4)), riffSize);
    QCOMPARE(wav.mid(8, 4), QByteArray("WAVE"));

    QStringList seen;
    // The first chunk follows "RIFF", the size and "WAVE". The RIFF size leaves out its own first
    // 8 bytes, hence the bound of 8 + riffSize. For 61 the offsets run 12, 36, 48, 772.
    qsizetype at = 12;
    while (at < 8 + riffSize) {
        const QByteArray tag = wav.mid(at, 4);
        const quint32 size = le32(wav, at + 4);
        seen << QStringLiteral("%1 %2").arg(QString::fromLatin1(tag)).arg(size);
        if (tag == "fmt ") {
            QCOMPARE(le16(wav, at + 8), quint16(1));
            QCOMPARE(int(le16(wav, at + 10)), channels);
            QCOMPARE(int(le32(wav, at + 12)), rate);
            // At 8 bits a sample is one byte, so bytes per second are rate * channels and a frame
            // is as many bytes as there are channels.
            QCOMPARE(int(le32(wav, at + 16)), rate * channels);
            QCOMPARE(int(le16(wav, at + 20)), channels);
            QCOMPARE(le16(wav, at + 22), quint16(8));
        } else if (tag == "fact") {
            // fact counts frames, data counts bytes: the stereo effect 64 has 3962 and 7924.
            QCOMPARE(int(le32(wav, at + 8)), frames);
        } else if (tag == "data") {
            QCOMPARE(int(size), frames * channels);
        }
        at += 8 + size + (size % 2); // odd chunks carry a pad byte
    }
    QCOMPARE(seen, chunks);
    QCOMPARE(int(at), 8 + riffSize);
    QCOMPARE(int(wav.size() - at), trailing);
    QCOMPARE(wav.mid(at), QByteArray(trailing, '\0'));
}

void TestSounds::aNewEffectIsDroppedWhileOnePlays()
{
    auto *player = new RecordingPlayer;
    Sounds sounds{std::unique_ptr<WavePlayer>(player)};
    sounds.PlaySnd(62);
    // The buffer is compared again after the dropped calls, since a dropped effect must not
    // replace the one being played.
    QCOMPARE(sounds.soundBuffer(), Sounds::readEffect(62));
    sounds.PlaySnd(61);
    sounds.PlaySnd(64);
    QCOMPARE(player->log, QStringList{"play 62"});
    QCOMPARE(sounds.soundBuffer(), Sounds::readEffect(62));
    QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 60000); // the swell lasts 516 ms
    QCOMPARE(player->log, QStringList{"play 62"}); // nothing was queued
    sounds.PlaySnd(61);
    QCOMPARE(player->log, (QStringList{"play 62", "play 61"}));
    QCOMPARE(sounds.soundBuffer(), Sounds::readEffect(61));
}

void TestSounds::stopThenHelpSound()
{
    auto *player = new RecordingPlayer;
    Sounds sounds{std::unique_ptr<WavePlayer>(player)};
    sounds.PlaySnd(62);
    // Without the stop, 64 would be dropped as in the test above; stopping frees the player at
    // once.
    sounds.StopSnd();
    sounds.PlaySnd(64);
    QCOMPARE(player->log, (QStringList{"play 62", "stop", "play 64"}));
    QCOMPARE(sounds.soundBuffer(), Sounds::readEffect(64));
}

void TestSounds::moveRightAfterNormalIsSilent()
{
    GameFixture g;
    // Effects now take their real time, so a move can fall within one.
    g.player->setInstant(false);
    g.form->deal(OneMoveFromSolved);
    g.click(16);
    QTRY_VERIFY_WITH_TIMEOUT(!g.player->isPlaying(), 60000);
    g.form->nor_Click();
    const int blank = g.blankCell();
    g.click(board::neighbours(blank)[0]);
    // 61 came from the solving move and 62 from nor_Click; the move just made adds nothing,
    // because 62 is still playing.
    QCOMPARE(g.player->log, (QStringList{"play 61", "play 62"}));
    QTRY_VERIFY_WITH_TIMEOUT(!g.player->isPlaying(), 60000);
    // The tile moved into the old blank cell, so clicking that cell moves it back, this time with
    // its sound.
    g.click(blank);
    QCOMPARE(g.player->log, (QStringList{"play 61", "play 62", "play 61"}));
}

void TestSounds::sdlPlaysEachEffectWhole_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("sourceFrames");
    QTest::addColumn<int>("sourceRate");
    QTest::newRow("61") << 61 << 715 << 11025;
    QTest::newRow("63 without its trailing bytes") << 63 << 3817 << 11025;
    QTest::newRow("64") << 64 << 3962 << 22050;
}

void TestSounds::sdlPlaysEachEffectWhole()
{
    QFETCH(int, id);
    QFETCH(int, sourceFrames);
    QFETCH(int, sourceRate);
    QTemporaryDir folder;
    DiskRun run;
    playThroughDisk(qint16(id), folder.filePath(QStringLiteral("device.raw")), run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.device.format, AUDIO_S16SYS);
    QCOMPARE(int(run.device.channels), 2);
    // At a device rate of 44100 Hz, for example, 715 frames at 11025 Hz become 2860. The margin
    // below 2 allows for rounding in the resampling.
    const double expectedFrames = double(sourceFrames) * run.device.freq / sourceRate;
    QVERIFY2(qAbs(run.effectFrames - expectedFrames) < 2, qPrintable(QString::number(run.effectFrames)));

    // The device received the whole effect once, sample for sample, with nothing
    // but silence before and after it.
    const Samples effect = expectedSamples(qint16(id), run.device);
    QCOMPARE(qsizetype(effect.size()), qsizetype(run.effectFrames) * 2);
    // The effect may itself open with zeros, so its own lead is subtracted to find where it begins
    // in the recording. Both indexes are even, which keeps left and right in step.
    const qsizetype start = firstSound(run.capture) - firstSound(effect);
    QVERIFY(firstSound(run.capture) >= 0 && start >= 0);
    // Must hold before the comparison below, which would otherwise read past the recording, and it
    // leaves some silence at the end to check.
    QVERIFY(start + qsizetype(effect.size()) < qsizetype(run.capture.size()));
    QVERIFY(std::equal(effect.begin(), effect.end(), run.capture.begin() + start));
    QVERIFY(std::all_of(run.capture.begin() + start + qsizetype(effect.size()), run.capture.end(),
                        [](qint16 s) { return s == 0; }));
}

void TestSounds::quietDeviceIsReleasedAndReopened()
{
    QTemporaryDir folder;
    const Setting driver("SDL_AUDIODRIVER", "disk");
    const Setting output("SDL_DISKAUDIOFILE", QFile::encodeName(folder.filePath(QStringLiteral("device.raw"))));
    // The device is to be released after 200 ms of quiet; the effect itself lasts about 65 ms (715
    // / 11025 s), well within the 2 seconds waited for.
    auto player = std::make_unique<SdlWavePlayer>(200);
    SdlWavePlayer *device = player.get();
    Sounds sounds(std::move(player));
    sounds.PlaySnd(61);
    QVERIFY(device->isOpen());
    QCOMPARE(sounds.soundBuffer(), Sounds::readEffect(61));
    QTRY_VERIFY_WITH_TIMEOUT(!device->isOpen(), 2000);
    sounds.PlaySnd(64);
    // Checked without waiting: the device is reopened within PlaySnd itself.
    QVERIFY(device->isOpen());
    QCOMPARE(sounds.soundBuffer(), Sounds::readEffect(64));
}

// Stopped while the swell plays, the device is fed nothing but silence from then on.
void TestSounds::sdlStopSilencesAtOnce()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("device.raw"));
    const Setting driver("SDL_AUDIODRIVER", "disk");
    const Setting output("SDL_DISKAUDIOFILE", QFile::encodeName(file));
    qint64 stoppedAt = 0;
    int buffer = 0;
    {
        SdlWavePlayer device;
        QVERIFY(device.prepare());
        buffer = device.deviceSpec().samples;
        QVERIFY(device.play(Sounds::readEffect(62)));
        // Lets some of the swell reach the device first, so that the stop falls in the middle of
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(device.framesTaken() >= 4 * buffer, 60000);
        device.stop();
        // Read after stop(), so frames taken up to this count may still hold the swell, and those
        // after it must be silent.
        stoppedAt = device.framesTaken();
        // If the swell were nearly over, the silence after it would prove nothing about stop().
        QVERIFY(stoppedAt < device.lastEffectFrames() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(device.framesTaken() >= stoppedAt + 4 * buffer, 60000);
    }
    // The device writes what it was fed later by whole buffers (SDL 2.32 by one, 2.26
    // not at all), so the silence is counted from where the swell begins in the
    // recording; the swell's own first few frames round to nothing.
    const Samples capture = readCapture(file);
    QVERIFY(qsizetype(capture.size()) >= (stoppedAt + 4 * buffer) * 2);
    const auto sound = std::find_if(capture.begin(), capture.end(), [](qint16 s) { return s != 0; });
    QVERIFY(sound != capture.end());
    // Keeps the start of the next range inside the recording. Counts are in frames and the capture
    // in samples, hence the factor 2: a stop at frame 8192 asks for silence from 16384 samples
    // after the first sound.
    QVERIFY(capture.end() - sound > stoppedAt * 2);
    QVERIFY(std::all_of(sound + stoppedAt * 2, capture.end(), [](qint16 s) { return s == 0; }));
}

// A device that went away (a sound card unplugged, a server restarted) is closed and
// opened afresh on the next sound, which plays; what played on it is over.
void TestSounds::goneDeviceIsOpenedAfresh()
{
    FakeDevice device;
    QVERIFY(device.play(Sounds::readEffect(62)));
    QCOMPARE(device.opened, 1);
    device.there = false;
    // prepare() finds that the open device no longer answers, closes it and opens another, which
    // ends the effect although its minute isn't up.
    QVERIFY(device.prepare());
    QCOMPARE(device.closed, 1);
    QCOMPARE(device.opened, 2);
    QVERIFY(!device.isPlaying());
    // Left false, it would make the next play() close and reopen the device once more.
    device.there = true;
    QVERIFY(device.play(Sounds::readEffect(61)));
    QCOMPARE(device.opened, 2);
}

// A device that cannot be opened is left alone for a pause, then tried again.
void TestSounds::failedOpenIsRetriedAfterAPause()
{
    FakeDevice device;
    device.opens = false;
    QVERIFY(!device.play(Sounds::readEffect(61)));
    // Falls within the pause after the first failure, so it fails without another attempt and
    // `opened` stays at 1.
    QVERIFY(!device.play(Sounds::readEffect(61)));
    QCOMPARE(device.opened, 1);
    device.opens = true;
    QTRY_VERIFY_WITH_TIMEOUT(device.prepare(), 60000);
    // prepare() was polled throughout the pause, yet only the call after it tried to open the
    // device.
    QCOMPARE(device.opened, 2);
}

void TestSounds::noDeviceMeansSilence()
{
    // SDL knows no driver of this name, so opening audio fails whatever hardware the machine has.
    const Setting driver("SDL_AUDIODRIVER", "no-such-driver");
    auto player = std::make_unique<SdlWavePlayer>();
    SdlWavePlayer *device = player.get();
    Sounds sounds(std::move(player));
    sounds.PlaySnd(61);
    sounds.StopSnd();
    sounds.PlaySnd(64);
    QVERIFY(!device->prepare());
    // Neither effect could start, so none is held in the buffer.
    QVERIFY(sounds.soundBuffer().isEmpty());
}

QTEST_MAIN(TestSounds)
#include "tst_sounds.moc"

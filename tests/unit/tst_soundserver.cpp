// The effects through a real sound server: a private PulseAudio with a null sink,
// whose monitor is recorded as a desktop would hear it. Run by e2e/soundserver.sh,
// which starts the server; without one the tests are skipped.

#include "sound/EffectPlayer.h"
#include "sound/PulseWavePlayer.h"
#include "sound/Sounds.h"

#include <QProcess>
#include <QTest>

#include <QtEndian>

#include <cmath>
#include <optional>

namespace {

constexpr int Rate = 48000;
constexpr int MinusFortyDb = 327; // of a 16-bit sample's full scale

// What the null sink's monitor carries, one 16-bit mono sample a frame.
class Monitor
{
public:
    Monitor()
    {
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("--device=%1.monitor").arg(qEnvironmentVariable("KVADRIX_SINK")),
                      QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                      QStringLiteral("--rate=%1").arg(Rate), QStringLiteral("--raw"), QStringLiteral("--latency-msec=2")});
    }
    ~Monitor()
    {
        parec_.kill();
        parec_.waitForFinished();
    }

    // Once the recording runs: the frame from which what is played next is heard.
    qsizetype settle() { return waitFor(Rate / 10) ? frames() : -1; }

    // Frames recorded so far.
    qsizetype frames()
    {
        data_ += parec_.readAllStandardOutput();
        return data_.size() / 2;
    }

    // Waits until `count` more frames have come.
    bool waitFor(qsizetype count)
    {
        const qsizetype until = frames() + count;
        QElapsedTimer bound;
        bound.start();
        while (frames() < until && bound.elapsed() < 60000)
            parec_.waitForReadyRead(100);
        return frames() >= until;
    }

    // The sounds from frame `from` on: each a span of frames above -40 dBFS, apart
    // from the next by more than 100 ms, with the longest quiet run inside it.
    struct Span
    {
        qsizetype first, length, longestQuiet;
    };
    QList<Span> spans(qsizetype from)
    {
        frames();
        QList<Span> found;
        qsizetype quiet = 0;
        for (qsizetype i = from; i < data_.size() / 2; ++i) {
            const bool loud = std::abs(qFromLittleEndian<qint16>(data_.constData() + 2 * i)) > MinusFortyDb;
            if (!loud) {
                ++quiet;
                continue;
            }
            if (found.isEmpty() || quiet > Rate / 10) {
                found.append({i, 1, 0});
            } else {
                found.last().longestQuiet = std::max(found.last().longestQuiet, quiet);
                found.last().length = i - found.last().first + 1;
            }
            quiet = 0;
        }
        return found;
    }

    // Waits until `frames` and half a second more have come after `from`, then gives
    // the sounds heard from `from` on; nothing when the recording stalls.
    QList<Span> heard(qsizetype from, qsizetype frames)
    {
        return waitFor(from + frames + Rate / 2 - this->frames()) ? spans(from) : QList<Span>{};
    }

private:
    QProcess parec_;
    QByteArray data_;
};

// How long effect `id` is above -40 dBFS in its own samples, in frames of the sink.
qsizetype loudFrames(qint16 id)
{
    const QByteArray wav = Sounds::readEffect(id);
    const auto le = [&wav](qsizetype at, int bytes) {
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | quint8(wav.at(at + i));
        return value;
    };
    const qsizetype data = wav.indexOf("data") + 8;
    const int channels = int(le(22, 2));
    const int rate = int(le(24, 4));
    const qsizetype frames = qsizetype(le(data - 4, 4)) / channels;
    qsizetype first = -1, last = -1;
    for (qsizetype f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            if (std::abs(quint8(wav[data + f * channels + c]) - 128) * 256 > MinusFortyDb) {
                first = first < 0 ? f : first;
                last = f;
            }
    return (last - first + 1) * Rate / rate;
}

} // namespace

class TestSoundServer : public QObject
{
    Q_OBJECT

private slots:
    // Every test: the game's player on the server, and the sink's monitor recording.
    void init()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER") || qEnvironmentVariableIsEmpty("KVADRIX_SINK"))
            QSKIP("needs a private sound server (e2e/soundserver.sh)");
        player.emplace();
        QVERIFY(player->prepare());
        QVERIFY(dynamic_cast<const PulseWavePlayer *>(player->active()));
        monitor.emplace();
        from = monitor->settle();
        QVERIFY(from >= 0);
    }
    void cleanup()
    {
        monitor.reset();
        player.reset();
    }
    void eachEffectIsHeardWhole_data();
    void eachEffectIsHeardWhole();
    void aPlayingEffectIsNotCutIn();
    void stopSilencesAtOnce();

private:
    std::optional<EffectPlayer> player;
    std::optional<Monitor> monitor;
    qsizetype from = 0; // the recording's frame where what plays next is heard
};

void TestSoundServer::eachEffectIsHeardWhole_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("61 click") << 61;
    QTest::newRow("62 swell") << 62;
    QTest::newRow("64 chirp, stereo at another rate") << 64;
}

// Through the server's own protocol, not SDL, each effect is heard once, as long as
// its samples say, without a break of more than a millisecond inside it.
void TestSoundServer::eachEffectIsHeardWhole()
{
    QFETCH(int, id);
    QVERIFY(player->play(Sounds::readEffect(qint16(id))));
    const auto spans = monitor->heard(from, loudFrames(qint16(id)));
    QCOMPARE(spans.size(), 1);
    QVERIFY2(std::abs(spans[0].length - loudFrames(qint16(id))) <= Rate / 500,
             qPrintable(QStringLiteral("heard %1 frames of %2").arg(spans[0].length).arg(loudFrames(qint16(id)))));
    QVERIFY2(spans[0].longestQuiet <= Rate / 1000, qPrintable(QString::number(spans[0].longestQuiet)));
}

// An effect asked for while one plays is dropped, and the one that plays goes on.
void TestSoundServer::aPlayingEffectIsNotCutIn()
{
    QVERIFY(player->play(Sounds::readEffect(62)));
    QVERIFY(!player->play(Sounds::readEffect(61)));
    const auto spans = monitor->heard(from, loudFrames(62));
    QCOMPARE(spans.size(), 1);
    QVERIFY(std::abs(spans[0].length - loudFrames(62)) <= Rate / 500);
}

// Stopped once it is heard, the swell ends there, far short of its length.
void TestSoundServer::stopSilencesAtOnce()
{
    QVERIFY(player->play(Sounds::readEffect(62)));
    QElapsedTimer bound;
    bound.start();
    while (monitor->spans(from).isEmpty() && bound.elapsed() < 60000)
        monitor->waitFor(Rate / 1000);
    player->stop();
    QVERIFY(!player->isPlaying());
    const auto spans = monitor->heard(from, loudFrames(62));
    QCOMPARE(spans.size(), 1);
    QVERIFY2(spans[0].length < loudFrames(62) / 2, qPrintable(QString::number(spans[0].length)));
}

QTEST_GUILESS_MAIN(TestSoundServer)
#include "tst_soundserver.moc"

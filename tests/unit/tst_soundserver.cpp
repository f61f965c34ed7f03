// The effects through a real sound server, PulseAudio or PipeWire: a private server
// with a null sink, whose monitor is recorded as a desktop would hear it. Run by
// e2e/soundserver.sh, which starts the server; without one the tests are skipped.

#include "board/Board.h"
#include "sound/EffectPlayer.h"
#include "sound/PulseWavePlayer.h"
#include "sound/Sounds.h"
#include "toolkit/PictureBox.h"
#include "window/Form15.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QtEndian>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr int MinusFortyDb = 327; // of a 16-bit sample's full scale
// What a sink carries of an effect is compared with what it carries of the same
// samples written whole by a bare client, or with the samples themselves on a sink
// at the effect's own rate: equal, but for the last bit of a conversion to floating
// point and back.
constexpr int Silent = 1;
constexpr int Faithful = 1;

// An effect's samples as signed 16-bit, interleaved, at its own rate.
struct Samples
{
    int rate = 0, channels = 0;
    std::vector<int> values;
    bool rewound = false;   // as carried by a sink whose server rewinds it
    qsizetype ownLoud = 0;  // there: the effect's own first to last loud frame, at this rate
    qsizetype frames() const { return qsizetype(values.size()) / channels; }
};

Samples samplesOf(qint16 id)
{
    const QByteArray wav = Sounds::readEffect(id);
    const auto le = [&wav](qsizetype at, int bytes) {
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | quint8(wav.at(at + i));
        return value;
    };
    const qsizetype data = wav.indexOf("data") + 8;
    Samples s{int(le(24, 4)), int(le(22, 2)), {}};
    for (qsizetype i = 0; i < qsizetype(le(data - 4, 4)); ++i)
        s.values.push_back((quint8(wav[data + i]) - 128) * 256);
    return s;
}

// The null sink for effects at `rate`, and its format: one at that rate where the
// server has it, else the desktop's own at 48 kHz in stereo.
struct Sink
{
    QString name;
    int rate, channels;
    bool rewound = false;
};

Sink sinkFor(int rate, int channels)
{
    for (const QString &entry : qEnvironmentVariable("KVADRIX_SINKS").split(u' ', Qt::SkipEmptyParts))
        if (entry.section(u':', 0, 0).toInt() == rate)
            return {entry.section(u':', 1), rate, channels};
    return {qEnvironmentVariable("KVADRIX_SINK"), 48000, 2, qEnvironmentVariable("KVADRIX_SERVER") == u"pulseaudio"};
}

// The streams made from here on play to `sink`.
void useSink(const Sink &sink) { qputenv("PULSE_SINK", sink.name.toUtf8()); }

// What a null sink's monitor carries, in the sink's own format.
class Monitor
{
public:
    explicit Monitor(const Sink &sink) : rate_(sink.rate), channels_(sink.channels)
    {
        useSink(sink);
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("--device=%1.monitor").arg(sink.name),
                      QStringLiteral("--format=s16le"), QStringLiteral("--channels=%1").arg(channels_),
                      QStringLiteral("--rate=%1").arg(rate_), QStringLiteral("--raw"), QStringLiteral("--latency-msec=10")});
    }
    ~Monitor()
    {
        parec_.kill();
        parec_.waitForFinished();
    }

    // Once the recording runs, in the server's steps rather than in the first large
    // one: the frame from which what is played next is heard.
    qsizetype settle() { return waitFor(rate_ / 10) && waitFor(rate_ / 10) ? frames() : -1; }

    int rate() const { return rate_; }
    int channels() const { return channels_; }

    qsizetype frames()
    {
        data_ += parec_.readAllStandardOutput();
        return data_.size() / 2 / channels_;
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

    // Writes what was recorded to `path`, raw, in the sink's format.
    void keep(const QString &path)
    {
        frames();
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(data_);
    }

    int at(qsizetype frame, int channel) const
    {
        return qFromLittleEndian<qint16>(data_.constData() + 2 * (frame * channels_ + channel));
    }
    int peak(qsizetype frame) const
    {
        int peak = 0;
        for (int c = 0; c < channels_; ++c)
            peak = std::max(peak, std::abs(at(frame, c)));
        return peak;
    }

    // The first frame from `from` on above -40 dBFS, or -1.
    qsizetype firstLoud(qsizetype from)
    {
        frames();
        for (qsizetype f = from; f < frames(); ++f)
            if (peak(f) > MinusFortyDb)
                return f;
        return -1;
    }

private:
    QProcess parec_;
    int rate_, channels_;
    QByteArray data_;
};

// How the recording from `from` on holds `effect`, played once: where it begins, how
// far its samples are from the effect's, and the loudest sample outside it.
struct Heard
{
    qsizetype start = -1;
    int worstError = 0;
    int loudestOutside = 0;
    QString departure; // where and how the samples first differ from the effect's

    QString describe() const
    {
        return QStringLiteral("starts at %1, off by up to %2, %3 outside%4")
            .arg(start)
            .arg(worstError)
            .arg(loudestOutside)
            .arg(departure.isEmpty() ? QString() : QStringLiteral("; ") + departure);
    }
};

int firstLoud(const Samples &effect)
{
    for (qsizetype f = 0; f < effect.frames(); ++f)
        for (int c = 0; c < effect.channels; ++c)
            if (std::abs(effect.values[std::size_t(f * effect.channels + c)]) > MinusFortyDb)
                return int(f);
    return 0;
}

// Frames from the first loud frame of `effect` to its last.
qsizetype loudLength(const Samples &effect)
{
    qsizetype last = 0;
    for (qsizetype f = 0; f < effect.frames(); ++f)
        for (int c = 0; c < effect.channels; ++c)
            if (std::abs(effect.values[std::size_t(f * effect.channels + c)]) > MinusFortyDb)
                last = f;
    return last - firstLoud(effect) + 1;
}

// What `sink` carries of effect `id`: its samples on a sink at its own format, else
// what a bare client writing them whole makes the sink carry, from a little before
// its first loud frame to a little after its last.
Samples expectedOn(const Sink &sink, qint16 id)
{
    const Samples effect = samplesOf(id);
    if (effect.rate == sink.rate && effect.channels == sink.channels)
        return effect;
    Monitor monitor(sink);
    const qsizetype from = monitor.settle();
    QProcess pacat;
    pacat.start(QStringLiteral("pacat"), {QStringLiteral("--device=%1").arg(sink.name), QStringLiteral("--format=s16le"),
                                          QStringLiteral("--rate=%1").arg(effect.rate),
                                          QStringLiteral("--channels=%1").arg(effect.channels), QStringLiteral("--raw")});
    QByteArray samples(effect.values.size() * 2 + effect.rate * effect.channels, '\0');
    for (std::size_t i = 0; i < effect.values.size(); ++i)
        qToLittleEndian<qint16>(qint16(effect.values[i]), samples.data() + 2 * i);
    pacat.write(samples);
    pacat.closeWriteChannel();
    pacat.waitForFinished(60000);
    const qsizetype scaled = effect.frames() * sink.rate / effect.rate;
    if (from < 0 || !monitor.waitFor(sink.rate / 2))
        return {};
    // Nothing else plays on the sink: the first loud frame recorded is the effect's,
    // even where the server delivered it before the recording had settled.
    const qsizetype loud = monitor.firstLoud(0);
    const qsizetype first = loud - firstLoud(effect) * sink.rate / effect.rate - sink.rate / 1000;
    if (loud < 0 || first < 0 || first + scaled + sink.rate / 500 > monitor.frames())
        return {};
    Samples carried{sink.rate, sink.channels, {}, sink.rewound, loudLength(effect) * sink.rate / effect.rate};
    for (qsizetype f = first; f < first + scaled + sink.rate / 500; ++f)
        for (int c = 0; c < sink.channels; ++c)
            carried.values.push_back(monitor.at(f, c));
    return carried;
}

// Where the recording from about `near` on first departs from the first `length` frames of
// `effect`, told apart by what the server did with them: digital silence in place of
// some of our samples with those after it exact and on time is what a period lost in
// the server's graph looks like; those after it exact but late, a stream that ran dry
// and was stretched; early, a part that never reached the sink or the recording.
QString departureOf(Monitor &monitor, qsizetype near, const Samples &effect, qsizetype length)
{
    const auto matchesFrom = [&](qsizetype at, qsizetype from, qsizetype count) {
        if (at + from < 0 || at + from + count > monitor.frames())
            return false;
        for (qsizetype f = from; f < from + count; ++f)
            for (int c = 0; c < effect.channels; ++c)
                if (std::abs(monitor.at(at + f, c) - effect.values[std::size_t(f * effect.channels + c)]) > Faithful)
                    return false;
        return true;
    };
    // Where the resampler put the first loud frame matters little here: the start
    // nearby that holds the longest exact beginning.
    qsizetype first = -1, start = near;
    for (qsizetype at = near - 3; at <= near + 3; ++at) {
        qsizetype exact = 0;
        while (exact < length && matchesFrom(at, exact, 1))
            ++exact;
        if (exact > first) {
            first = exact;
            start = at;
        }
    }
    if (first == length)
        return {};
    const auto ms = [&effect](qsizetype frames) { return QString::number(frames * 1000.0 / effect.rate, 'f', 1); };
    qsizetype silent = first;
    while (silent < length && monitor.peak(start + silent) <= Silent)
        ++silent;
    if (silent > first && matchesFrom(start, silent, std::min<qsizetype>(length - silent, effect.rate / 20)))
        return QStringLiteral("silence in place of its frames %1 to %2 (%3 ms), every sample before them and the next "
                              "50 ms after them exact and on time, as where the server's graph lost a period of our stream")
            .arg(first)
            .arg(silent - 1)
            .arg(ms(silent - first));
    for (qsizetype shift = 1; shift <= effect.rate / 2; ++shift) {
        const qsizetype rest = std::min<qsizetype>(length - first - shift, effect.rate / 20);
        if (rest <= 0)
            break;
        if (matchesFrom(start + shift, first, rest))
            return QStringLiteral("from its frame %1 on it comes %2 frames (%3 ms) late: the stream ran dry and the "
                                  "server played silence meanwhile")
                .arg(first)
                .arg(shift)
                .arg(ms(shift));
        if (matchesFrom(start - shift, first + shift, rest))
            return QStringLiteral("from its frame %1 on it comes %2 frames (%3 ms) early: that many of its samples were lost")
                .arg(first)
                .arg(shift)
                .arg(ms(shift));
    }
    return QStringLiteral("from its frame %1 on it differs").arg(first);
}

// `cut`: the effect is expected to end after this many frames (a stop), else whole.
// A server may deliver the monitor in steps of up to a tenth of a second, so the
// effect played at `from` may have reached the recording a little before it.
Heard compare(Monitor &monitor, qsizetype from, const Samples &effect, qsizetype cut = -1)
{
    from = std::max<qsizetype>(0, from - effect.rate / 5);
    Heard h;
    const qsizetype loud = monitor.firstLoud(from);
    if (loud < 0)
        return h;
    const qsizetype length = cut < 0 ? effect.frames() : cut;
    const auto errorAt = [&](qsizetype start) {
        int worst = 0;
        for (qsizetype f = 0; f < length; ++f)
            for (int c = 0; c < effect.channels; ++c)
                worst = std::max(worst, std::abs(monitor.at(start + f, c) - effect.values[std::size_t(f * effect.channels + c)]));
        return worst;
    };
    // The resampler may move the first loud frame by a frame or two.
    h.worstError = std::numeric_limits<int>::max();
    for (qsizetype start = loud - firstLoud(effect) - 3; start <= loud - firstLoud(effect) + 3; ++start)
        if (start >= from && start + length <= monitor.frames())
            if (const int error = errorAt(start); error < h.worstError) {
                h.worstError = error;
                h.start = start;
            }
    if (h.start < 0)
        return h;
    // A cut effect may fade out over the server's few milliseconds of latency.
    const qsizetype after = h.start + length + (cut < 0 ? 0 : effect.rate / 20);
    for (qsizetype f = from; f < monitor.frames(); ++f)
        if (f < h.start || f >= after)
            h.loudestOutside = std::max(h.loudestOutside, monitor.peak(f));
    // PulseAudio rewrites the part of its sink's buffer that a new stream starts in (a
    // rewind), and its monitor shows that part spliced from before and after; there
    // the effect is held to its length between its first and last loud frames, to two
    // milliseconds, rather than sample for sample.
    if (effect.rewound && cut < 0) {
        qsizetype last = loud;
        for (qsizetype f = loud; f < monitor.frames(); ++f)
            if (monitor.peak(f) > MinusFortyDb)
                last = f;
        const qsizetype heard = last - loud + 1;
        h.worstError = std::abs(heard - effect.ownLoud) <= effect.rate / 500 ? 0 : int(heard);
    } else if (h.worstError > Faithful) {
        h.departure = departureOf(monitor, h.start, effect, length);
    }
    return h;
}

bool isHeardWhole(const Heard &h) { return h.start >= 0 && h.worstError <= Faithful && h.loudestOutside <= Silent; }

// Ends the process's wait when the window thread does not come back: the server is
// let go on again after a bound far beyond any sound's, and the test then fails.
class Watchdog
{
public:
    explicit Watchdog(pid_t server)
        : thread_([this, server] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(60), [this] { return finished_; })) {
                  fired_ = true;
                  ::kill(server, SIGCONT);
              }
          })
    {
    }
    ~Watchdog() { finish(); }
    void finish()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<bool> fired_ = false;
    std::thread thread_;
};

} // namespace

class TestSoundServer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER") || qEnvironmentVariableIsEmpty("KVADRIX_SINK"))
            QSKIP("needs a private sound server (e2e/soundserver.sh)");
    }
    void cleanup()
    {
        // A failed comparison leaves its recording for a look (KEEP_WORK=1 keeps it).
        if (monitor && QTest::currentTestFailed() && !qEnvironmentVariableIsEmpty("KVADRIX_RECORDINGS"))
            monitor->keep(QStringLiteral("%1/%2-%3-%4.raw")
                              .arg(qEnvironmentVariable("KVADRIX_RECORDINGS"), QString::fromLatin1(QTest::currentTestFunction()))
                              .arg(monitor->rate())
                              .arg(monitor->channels()));
        monitor.reset();
        player.reset();
    }
    void eachEffectIsHeardWhole_data();
    void eachEffectIsHeardWhole();
    void aClickAfterTheChirpIsWhole();
    void aPlayingEffectIsNotCutIn();
    void stopSilencesAtOnce();
    void failedStreamsAreLetGo();
    void aStoppedServerNeverHoldsTheWindow();

private:
    // What the server logged of its graph's missed deadlines (xruns) since `listen`,
    // beside a recording that departs from the effect: a gap there is the server's.
    QString explain(const Heard &heard)
    {
        QString report = heard.describe();
        QFile log(qEnvironmentVariable("KVADRIX_SERVER_LOG"));
        if (log.fileName().isEmpty() || !log.open(QIODevice::ReadOnly) || !log.seek(logFrom))
            return report;
        QStringList xruns;
        for (const QByteArray &line : log.readAll().split('\n'))
            if (line.contains("too slow") || line.contains("XRun"))
                xruns << QString::fromUtf8(line.trimmed());
        return report + (xruns.isEmpty() ? QStringLiteral("; the server logged no xrun meanwhile (it logs one in two seconds a sink at most)")
                                         : QStringLiteral("; THE SERVER MISSED ITS DEADLINES meanwhile:\n") + xruns.join(u'\n'));
    }

    // The monitor on the sink for effect `id`, what the sink should carry of it, and
    // the game's player playing there; the frame from which what plays next is heard.
    qsizetype listen(qint16 id, Samples &expected)
    {
        logFrom = QFileInfo(qEnvironmentVariable("KVADRIX_SERVER_LOG")).size();
        const Samples effect = samplesOf(id);
        const Sink sink = sinkFor(effect.rate, effect.channels);
        expected = expectedOn(sink, id);
        if (expected.values.empty())
            return -1;
        monitor.emplace(sink);
        player.emplace();
        if (!player->prepare() || !dynamic_cast<const PulseWavePlayer *>(player->active()))
            return -1;
        // PipeWire moves its graph to the rate of a sink at the effect's own when a
        // stream first plays there, and what plays while it moves is lost: the
        // effect plays once before it is heard.
        if (sink.rate == effect.rate && player->play(Sounds::readEffect(id))) {
            QElapsedTimer bound;
            bound.start();
            while (player->isPlaying() && bound.elapsed() < 60000)
                QTest::qWait(10);
            monitor->waitFor(sink.rate / 2);
        }
        return monitor->settle();
    }

    std::optional<EffectPlayer> player;
    std::optional<Monitor> monitor;
    qint64 logFrom = 0;
};

void TestSoundServer::eachEffectIsHeardWhole_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("61 click") << 61;
    QTest::newRow("62 swell, loud to its end") << 62;
    QTest::newRow("64 chirp, stereo at another rate") << 64;
}

// Through the server's own protocol, not SDL, each effect is heard once, sample for
// sample to its last, with nothing but silence before and after it.
void TestSoundServer::eachEffectIsHeardWhole()
{
    QFETCH(int, id);
    Samples effect;
    const qsizetype from = listen(qint16(id), effect);
    QVERIFY(from >= 0);
    QVERIFY(player->play(Sounds::readEffect(qint16(id))));
    QVERIFY(monitor->waitFor(effect.frames() + effect.rate / 2));
    const Heard heard = compare(*monitor, from, effect);
    QVERIFY2(isHeardWhole(heard), qPrintable(explain(heard)));
}

// The chirp's stream stays open beside the click's; the click that follows is heard
// whole, on silence.
void TestSoundServer::aClickAfterTheChirpIsWhole()
{
    Samples click;
    const qsizetype from = listen(61, click);
    QVERIFY(from >= 0);
    QVERIFY(player->play(Sounds::readEffect(64)));
    QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 60000);
    QVERIFY(monitor->waitFor(click.rate / 2));
    const qsizetype afterChirp = monitor->frames();
    QVERIFY(player->play(Sounds::readEffect(61)));
    QVERIFY(monitor->waitFor(click.frames() + click.rate / 2));
    const Heard heard = compare(*monitor, afterChirp, click);
    QVERIFY2(isHeardWhole(heard), qPrintable(explain(heard)));
}

// An effect asked for while one plays is dropped, and the one that plays goes on.
void TestSoundServer::aPlayingEffectIsNotCutIn()
{
    Samples swell;
    const qsizetype from = listen(62, swell);
    QVERIFY(from >= 0);
    QVERIFY(player->play(Sounds::readEffect(62)));
    QVERIFY(!player->play(Sounds::readEffect(61)));
    QVERIFY(monitor->waitFor(swell.frames() + swell.rate / 2));
    const Heard heard = compare(*monitor, from, swell);
    QVERIFY2(isHeardWhole(heard), qPrintable(explain(heard)));
}

// Stopped once it is heard, the swell ends there: what was heard is its beginning,
// and silence follows within the server's latency.
void TestSoundServer::stopSilencesAtOnce()
{
    Samples swell;
    const qsizetype from = listen(62, swell);
    QVERIFY(from >= 0);
    QVERIFY(player->play(Sounds::readEffect(62)));
    QElapsedTimer bound;
    bound.start();
    while (monitor->firstLoud(from) < 0 && bound.elapsed() < 60000)
        monitor->waitFor(1);
    const qsizetype loud = monitor->firstLoud(from);
    QVERIFY(loud >= 0);
    player->stop();
    QVERIFY(!player->isPlaying());
    // What the recording had when the stop was made, and a server period in flight.
    const qsizetype cut = monitor->frames() - loud + swell.rate / 20;
    QVERIFY2(cut < swell.frames() / 2, "the swell was not heard early enough to be cut");
    QVERIFY(monitor->waitFor(swell.frames() + swell.rate / 2));
    const Heard heard = compare(*monitor, from, swell, cut - swell.rate / 20);
    QVERIFY2(heard.start >= 0 && heard.worstError <= Faithful && heard.loudestOutside <= Silent,
             qPrintable(explain(heard)));
}

// A stream the server ends is let go of before another is made for its format.
void TestSoundServer::failedStreamsAreLetGo()
{
    const auto streams = [] {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        pactl.waitForFinished(60000);
        return pactl.readAllStandardOutput().count('\n');
    };
    useSink(sinkFor(48000, 2));
    PulseWavePlayer direct;
    for (int round = 0; round < 3; ++round) {
        QVERIFY(direct.play(Sounds::readEffect(61)));
        QTRY_VERIFY_WITH_TIMEOUT(streams() == 1, 60000);
        QCOMPARE(direct.streamsHeld(), 1);
        QCOMPARE(QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), qEnvironmentVariable("KVADRIX_KILL_STREAMS")}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(streams() == 0 && !direct.isPlaying(), 60000);
    }
    QVERIFY(direct.play(Sounds::readEffect(61)));
    QCOMPARE(direct.streamsHeld(), 1);
}

// With the server stopped mid-game, before and after the game lets its connection
// go, every move is made, a stop returns and the marquee goes on; the server let go
// on, the effects are heard again.
void TestSoundServer::aStoppedServerNeverHoldsTheWindow()
{
    const pid_t server = pid_t(qEnvironmentVariableIntValue("KVADRIX_SERVER_PID"));
    QVERIFY(server > 0);
    monitor.emplace(sinkFor(48000, 2));
    QVERIFY(monitor->settle() >= 0);
    auto owned = std::make_unique<PulseWavePlayer>(300);
    PulseWavePlayer *device = owned.get();
    Sounds sounds(std::move(owned));
    QTemporaryDir lock;
    Form15 form(sounds, lock.filePath(QStringLiteral("lock")));
    form.Form_Load();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.deal(board::NormalLayouts[0]); // the blank in cell 16, tile in cell 12 beside it
    int moves = 0;
    const auto move = [&] {
        const Picture before = form.cell(12)->picture();
        form.cellMouseDown(moves % 2 ? 16 : 12);
        ++moves;
        return form.cell(12)->picture() != before;
    };
    const auto marqueeTicks = [&] {
        const QString caption = form.windowTitle();
        QTRY_VERIFY_WITH_TIMEOUT(form.windowTitle() != caption, 60000);
    };

    const qsizetype from = monitor->frames();
    QVERIFY(move());
    QTRY_VERIFY_WITH_TIMEOUT(monitor->firstLoud(from) >= 0, 60000);
    QCOMPARE(::kill(server, SIGSTOP), 0);
    {
        Watchdog watchdog(server);
        for (int i = 0; i < 4; ++i)
            QVERIFY(move());
        form.hlp2_Click(); // a stop, then the chirp
        form.Image35_MouseDown();
        marqueeTicks();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isOpen(), 60000); // let go after a quiet spell
        for (int i = 0; i < 4; ++i)
            QVERIFY(move()); // connecting to the stopped server
        marqueeTicks();
        sounds.StopSnd();
        watchdog.finish();
        QVERIFY2(!watchdog.fired(), "the window thread waited on the stopped server");
    }
    QCOMPARE(::kill(server, SIGCONT), 0);
    const qsizetype resumed = monitor->frames();
    QTRY_VERIFY_WITH_TIMEOUT((move(), monitor->waitFor(4800), monitor->firstLoud(resumed) >= 0), 60000);
}

QTEST_MAIN(TestSoundServer)
#include "tst_soundserver.moc"

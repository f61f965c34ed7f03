#pragma once

#include "sound/Sounds.h"
#include "sound/WavePlayer.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QStringList>

#include <functional>

// A wave player without a device: it keeps a log of what it was asked, and an
// effect "plays" for the length its header gives, or until finish() is called.
class RecordingPlayer : public WavePlayer
{
public:
    QStringList log;                       // "play 61", "stop"
    std::function<void(int id)> onStart;   // runs inside the call that starts an effect

    // Ends the effect that plays, as if its last sample had been heard.
    void finish() { playingUntil_ = 0; }
    // Makes every effect end at once, so that no effect is ever dropped.
    void setInstant(bool instant) { instant_ = instant; }

    QStringList started() const { return log.filter(QStringLiteral("play ")); }

    static int idOf(QByteArrayView image)
    {
        for (qint16 id = 61; id <= 64; ++id)
            if (Sounds::readEffect(id).left(image.size()) == image)
                return id;
        return 0;
    }

    bool isPlaying() override { return clock_.isValid() && clock_.elapsed() < playingUntil_; }

    void stop() override
    {
        log << QStringLiteral("stop");
        playingUntil_ = 0;
    }

protected:
    bool start(QByteArrayView image) override
    {
        const int id = idOf(image);
        log << QStringLiteral("play %1").arg(id);
        if (!clock_.isValid())
            clock_.start();
        // Length from the header: data bytes over bytes per second.
        const auto bytesPerSecond = qFromLittleEndian<quint32>(image.data() + 28);
        const qint64 millis = instant_ ? 0 : (image.size() - 44) * 1000 / qMax<quint32>(1, bytesPerSecond);
        playingUntil_ = clock_.elapsed() + millis;
        if (onStart)
            onStart(id);
        return true;
    }

private:
    QElapsedTimer clock_;
    qint64 playingUntil_ = 0;
    bool instant_ = false;
};

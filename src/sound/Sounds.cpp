#include "sound/Sounds.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>

Sounds::Sounds(std::unique_ptr<WavePlayer> player) : player_(std::move(player))
{
    for (std::size_t i = 0; i < effects_.size(); ++i)
        effects_[i] = readEffect(qint16(FirstId + qint16(i)));
}

QByteArray Sounds::readEffect(qint16 id)
{
    QFile resource(QStringLiteral(":/ATM_SOUND/%1").arg(id));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}

void Sounds::PlaySnd(qint16 id, Yield yield)
{
    const QByteArray &effect = effects_.at(std::size_t(id - FirstId));
    if (player_->play(effect)) // refused while an effect of ours plays
        SoundBuffer = effect;
    if (yield == Yield::AllEvents) {
        QCoreApplication::processEvents();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The input held back waits in the window system's queue; without a wake-up the
    // event loop could sleep on it until some other event came.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

void Sounds::StopSnd() { player_->stop(); }

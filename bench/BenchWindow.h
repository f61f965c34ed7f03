#pragma once

#include "sound/Sounds.h"
#include "window/Form15.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A wave player that is never busy and never heard.
class SilentPlayer : public WavePlayer
{
public:
    bool isPlaying() override { return false; }
    void stop() override {}

protected:
    bool start(QByteArrayView) override { return true; }
};

// The game's window as the program starts it, silent, with a lock file of its own,
// shown and exposed.
struct BenchWindow
{
    QTemporaryDir lock;
    Sounds sounds{std::make_unique<SilentPlayer>()};
    Form15 form{sounds, lock.filePath(QStringLiteral("lock"))};

    BenchWindow()
    {
        form.Form_Load();
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
    }
};

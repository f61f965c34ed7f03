#include "Version.h"
#include "toolkit/CommandLine.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program, as a shell or a desktop starts it, with no display needed.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
};

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, when not empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString none = QStringLiteral(":97"); // no server listens there
    QTest::newRow("--help") << QStringList{"--help"} << none << QString() << 0 << usageText() << QString();
    QTest::newRow("-h") << QStringList{"-h"} << none << QString() << 0 << usageText() << QString();
    QTest::newRow("--version") << QStringList{"--version"} << none << QString() << 0 << QStringLiteral("kvadrix " KVADRIX_VERSION "\n") << QString();
    QTest::newRow("unknown option") << QStringList{"--fullscreen"} << none << QString() << 2 << QString()
                                    << QStringLiteral("kvadrix: unknown option 'fullscreen'; try 'kvadrix --help'\n");
    QTest::newRow("an argument") << QStringList{"picture.bmp"} << none << QString() << 2 << QString()
                                 << QStringLiteral("kvadrix: unexpected argument 'picture.bmp'; try 'kvadrix --help'\n");
    QTest::newRow("no display") << QStringList{} << none << QString() << 1 << QString()
                                << QStringLiteral("kvadrix: cannot open display \":97\"\n");
    QTest::newRow("DISPLAY unset") << QStringList{} << QString() << QString() << 1 << QString()
                                   << QStringLiteral("kvadrix: cannot open display \"\"\n");
    QTest::newRow("wayland without a compositor")
        << QStringList{} << none << QStringLiteral("wayland") << 1 << QString()
        << QStringLiteral("kvadrix: cannot open a window on the \"wayland\" platform\n");
    QTest::newRow("a platform that does not exist")
        << QStringList{} << none << QStringLiteral("nosuch") << 1 << QString()
        << QStringLiteral("kvadrix: cannot open a window on the \"nosuch\" platform\n");
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        env.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    // A Wayland client looks for its compositor's socket in the runtime folder.
    const QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!platform.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-none"));
    }
    QProcess game;
    game.setProcessEnvironment(env);
    game.start(QStringLiteral(KVADRIX_EXECUTABLE), arguments);
    QVERIFY(game.waitForFinished(60000));
    QCOMPARE(game.exitStatus(), QProcess::NormalExit); // no abort, no core
    QCOMPARE(game.exitCode(), status);
    QCOMPARE(QString::fromLocal8Bit(game.readAllStandardOutput()), out);
    QCOMPARE(QString::fromLocal8Bit(game.readAllStandardError()), err);
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"

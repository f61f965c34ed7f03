// Picture benchmark: what opening a hostile file costs. For each file of a hostile
// set (bombs, giants, formats the game refuses) and a few sound pictures, the time
// the reader takes and how far the process's peak resident memory rises over it.
// Budget: under 1 s of CPU and under 50 MB for every file. Then what the game keeps
// of a thousand pictures opened through its Open dialog, which should be no more
// than a bare Qt dialog keeps.

#include "BenchWindow.h"
#include "CraftedPictures.h"
#include "pictures/PictureFile.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
    return image;
}

QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray textBombPng(const char *type, int count, bool afterPixels)
{
    QByteArray png = encoded(picture(200, 200), "PNG");
    const QByteArray body = QByteArray("Comment\0\0", 9) + qCompress(QByteArray(8 * 1024 * 1024, '\0'), 9).mid(4);
    QByteArray chunks;
    for (int i = 0; i < count; ++i)
        chunks += pngChunk(type, body);
    return png.insert(afterPixels ? png.indexOf("IEND") - 4 : png.indexOf("IDAT") - 4, chunks);
}

QByteArray jpegWithEmptyScans(const QByteArray &jpeg, int extra)
{
    const qsizetype sos = jpeg.indexOf("\xff\xda");
    const qsizetype length = quint8(jpeg[sos + 2]) << 8 | quint8(jpeg[sos + 3]);
    const QByteArray scan = jpeg.mid(sos, 2 + length);
    QByteArray scans;
    scans.reserve(scan.size() * extra);
    for (int i = 0; i < extra; ++i)
        scans += scan;
    QByteArray out = jpeg;
    return out.insert(out.size() - 2, scans);
}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Written without truncating, which the kernel's file refuses.
void resetPeak()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::write(fd, "5", 1) != 1)
        std::fprintf(stderr, "the peak of resident memory cannot be reset\n");
    if (fd >= 0)
        ::close(fd);
}

// A JPEG whose scans, `count` of them, stand hidden behind TEM markers followed by
// fill bytes, in as many places as they need.
QByteArray jpegHidingScans(const QByteArray &jpeg, int count)
{
    const QByteArray scan = crafted::jpegSegment(jpeg, 0xda) + '\0';
    const int perPlace = int(60000 / scan.size());
    QByteArray out = jpeg;
    for (int hidden = 0; hidden < count; hidden += perPlace)
        out = crafted::jpegHiding(out, 0x01, scan.repeated(std::min(perPlace, count - hidden)));
    return out;
}

qint64 heapBytes() { return qint64(mallinfo2().uordblks); }

// Runs `open` until the Open dialog it raises is modal, chooses `file` in it as a
// player would, and waits for the dialog to go.
void answeringOpen(const QString &file, const std::function<void()> &open)
{
    bool answered = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            answer.stop();
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            answered = true;
        }
    });
    answer.start(1);
    open();
    while (!answered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// Prints what the heap and the resident memory kept over `times` calls of `once`,
// after a few that fill whatever is filled once.
void keptOver(const char *what, int times, const std::function<void()> &once)
{
    constexpr int WarmUp = 10;
    for (int i = 0; i < WarmUp; ++i)
        once();
    const qint64 heap = heapBytes(), resident = statusKb("VmRSS:");
    for (int i = 0; i < times; ++i)
        once();
    const double heapKb = double(heapBytes() - heap) / 1024, residentKb = double(statusKb("VmRSS:") - resident);
    std::printf("%-44s %6d %+10.1f %+10.1f %9.2f %9.2f\n", what, times, heapKb, residentKb, heapKb / times,
                residentKb / times);
}

// What the game keeps of `times` pictures opened through its Open dialog, beside a
// bare Qt dialog of the same kind emptying the pixmap cache as the game does, and
// beside that cache alone. Qt 6.4's QPixmapCache::clear() keeps the string key of
// every pixmap it drops, and each new dialog draws its icons under new keys, so the
// bare dialog keeps about as much as the game: that is Qt's, not the game's.
void openedManyTimes(const QString &file, int times)
{
    std::printf("%-44s %6s %10s %10s %9s %9s\n", "kept over", "times", "heap KB", "RSS KB", "heap/one", "RSS/one");
    {
        BenchWindow window;
        auto *open = window.form.findChild<QAction *>(QStringLiteral("op"));
        keptOver("the game's Open, a picture chosen", times, [&] { answeringOpen(file, [&] { open->trigger(); }); });
    }
    keptOver("bare Qt QFileDialog::exec, then clear()", times, [&] {
        answeringOpen(file, [&] {
            QFileDialog dialog(nullptr, QString(), QFileInfo(file).path());
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
            dialog.setNameFilters({QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("All files (*)")});
            dialog.setViewMode(QFileDialog::Detail);
            dialog.exec();
            QPixmapCache::clear();
        });
    });
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    int key = 0;
    keptOver("bare Qt: 30 string-keyed pixmaps, clear()", times, [&] {
        for (int i = 0; i < 30; ++i)
            QPixmapCache::insert(QStringLiteral("bench_pixmap_%1").arg(++key), pixmap);
        QPixmapCache::clear();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    // Large blocks mapped and unmapped each time, never kept in the heap, so that the
    // kernel notes the peak they make when they go.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QApplication app(argc, argv); // the JPEG and GIF readers are plugins
    QTemporaryDir folder;
    const QByteArray jpeg200 = encoded(picture(200, 200), "JPEG");
    const std::vector<std::pair<const char *, std::function<QByteArray()>>> files = {
        {"200 x 200 BMP", [] { return encoded(picture(200, 200), "BMP"); }},
        {"200 x 200 JPEG", [&] { return jpeg200; }},
        {"200 x 200 progressive JPEG", [] { return encoded(picture(200, 200), "JPEG", true); }},
        {"200 x 200 PNG", [] { return encoded(picture(200, 200), "PNG"); }},
        {"PNG, 1000 zTXt chunks of 8 MB", [] { return textBombPng("zTXt", 1000, false); }},
        {"PNG, 1000 iTXt chunks after the pixels", [] { return textBombPng("iTXt", 1000, true); }},
        {"8192 x 8192 PNG", [] { return encoded(picture(8192, 8192), "PNG"); }},
        {"8192 x 8192 progressive JPEG", [] { return encoded(picture(8192, 8192), "JPEG", true); }},
        {"JPEG, 600000 empty scans", [&] { return jpegWithEmptyScans(jpeg200, 600000); }},
        {"8192 x 8192 TIFF", [] { return encoded(picture(8192, 8192), "TIFF"); }},
        {"8192 x 8192 WebP", [] { return encoded(picture(8192, 8192), "WEBP"); }},
        {"SVG naming itself", [] {
             return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                               "width='200' height='200'><image xlink:href='self.svg' width='200' height='200'/></svg>");
         }},
        {"SVGZ inflating to 300 MB", [] { return qCompress(QByteArray(300 * 1024 * 1024, ' '), 9).mid(4); }},
        {"GIF, 1 MB of LZW past the frame", [] { return crafted::gifLzwBomb(1 << 20); }},
        {"GIF, 15 MB of LZW past the frame", [] { return crafted::gifLzwBomb(15 << 20); }},
        {"GIF, 8192 x 8192 frame on 200 x 200", [] { return crafted::gifWithGiantFrame(); }},
        {"PNG, 1 MB IDAT inflating past 200 rows", [] { return crafted::pngIdatBomb(1 << 20); }},
        {"PNG, 15.5 MB IDAT inflating past 200 rows", [] { return crafted::pngIdatBomb(31 << 19); }},
        {"JPEG, 15 MB of comments", [&] { return crafted::jpegWithComments(jpeg200, 15 << 20); }},
        {"PNG, IDAT in 1-byte chunks", [] { return crafted::pngWithSmallIdat(encoded(crafted::noise(), "PNG"), 1); }},
        {"PNG, 4100 text chunks",
         [] { return crafted::pngBeforeIdat(encoded(picture(200, 200), "PNG"), crafted::textChunks(4100)); }},
        {"APNG of 10000 frames", [] { return crafted::animatedPng(encoded(picture(200, 200), "PNG"), 10000); }},
        {"JPEG turned by EXIF", [&] { return crafted::jpegWithOrientation(jpeg200, 6); }},
        {"JPEG, 300000 scans hidden behind TEM", [&] { return jpegHidingScans(jpeg200, 300000); }},
        {"progressive JPEG, 10000 hidden scans",
         [] { return jpegHidingScans(encoded(picture(200, 200), "JPEG", true), 10000); }},
        {"JPEG, a second frame of 1440 x 1440",
         [&] { return crafted::jpegWithSecondFrame(jpeg200, 1440, 1440); }},
        {"JPEG, 16 MB of repeated tables", [&] { return crafted::jpegWithRepeatedTables(jpeg200, (16 << 20) - (64 << 10)); }},
        {"PNG, 1.3 million tRNS chunks",
         [] {
             const QByteArray png = encoded(picture(200, 200), "PNG");
             return crafted::pngBeforeIdat(png, pngChunk("tRNS", {}).repeated(((16 << 20) - png.size()) / 12));
         }},
        {"PNG of 16 bits with a colour key",
         [] { return crafted::pngWithKey(encoded(picture(200, 200).convertToFormat(QImage::Format_RGBX64), "PNG"), {0, 0, 0}); }},
        {"4-bit RLE BMP leaving pixels unwritten",
         [] { return crafted::rleBmp(4, 16, crafted::rleRows(QByteArray("\x64\x12", 2))); }},
    };
    std::printf("%-42s %-11s %9s %9s %12s\n", "file", "result", "CPU ms", "wall ms", "peak +MB");
    double worstMs = 0;
    double worstMb = 0;
    for (const auto &[name, make] : files) {
        const QString path = folder.filePath(QStringLiteral("file"));
        {
            QFile out(path);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(make());
        }
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = cpuMs();
        const PictureRead read = readPictureFile(path, QSize(200, 200), QColor(0, 0, 255));
        const double ms = cpuMs() - cpuBefore;
        const double wallMs = double(clock.nsecsElapsed()) / 1e6;
        const double mb = double(statusKb("VmHWM:") - before) / 1024;
        static const char *const Results[] = {"refused", "wrong size", "read"};
        std::printf("%-42s %-11s %9.2f %9.2f %12.1f\n", name, Results[int(read.status)], ms, wallMs, mb);
        worstMs = std::max(worstMs, ms);
        worstMb = std::max(worstMb, mb);
    }
    std::printf("worst: %.2f ms of CPU, %.1f MB (budget 1000 ms, 50 MB)\n", worstMs, worstMb);

    const QString sound = folder.filePath(QStringLiteral("sound.bmp"));
    picture(200, 200).save(sound);
    openedManyTimes(sound, argc > 1 ? QByteArray(argv[1]).toInt() : 1000);
    return 0;
}

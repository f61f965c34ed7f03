// Reads the board from a screenshot and finds a way to solve it, for the end-to-end
// tests: `boardtool SHOT.png LEFT TOP ART_FOLDER` prints the sixteen cells (tile
// number, 0 the blank, -1 anything else) on one line, and on the next the cells to
// press, in order, that solve the board (empty when it cannot be solved).
#include <QFile>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <unordered_map>
#include <vector>

namespace {

using Board = std::array<int, 16>;

QImage tileArt(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != 50 * 50 * 3)
        return {};
    return QImage(reinterpret_cast<const uchar *>(bytes.constData()), 50, 50, 150, QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

// Pixel for pixel: QImage's own comparison also weighs metadata such as a colour space.
bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

Board readBoard(const QImage &shot, int left, int top, const QString &art)
{
    std::array<QImage, 16> known; // 0 the blank, 1 to 15 the tiles
    known[0] = tileArt(art + "/blank.rgb");
    for (int t = 1; t <= 15; ++t)
        known[std::size_t(t)] = tileArt(art + QString("/tile%1.rgb").arg(t, 2, 10, QLatin1Char('0')));
    Board board{};
    for (int k = 0; k < 16; ++k) {
        const QImage cell = shot.copy(left + 50 * (k % 4), top + 50 * (k / 4), 50, 50).convertToFormat(QImage::Format_RGB32);
        board[std::size_t(k)] = -1;
        for (int t = 0; t < 16; ++t)
            if (samePixels(cell, known[std::size_t(t)]))
                board[std::size_t(k)] = t;
    }
    return board;
}

std::uint64_t pack(const Board &b)
{
    std::uint64_t key = 0;
    for (int v : b)
        key = key << 4 | std::uint64_t(v);
    return key;
}

int distance(const Board &b)
{
    int sum = 0;
    for (int k = 0; k < 16; ++k)
        if (const int t = b[std::size_t(k)]; t != 0)
            sum += std::abs(k / 4 - (t - 1) / 4) + std::abs(k % 4 - (t - 1) % 4);
    return sum;
}

// Weighted A*: not the shortest way, but a short one found at once.
std::vector<int> solve(const Board &start)
{
    struct Node
    {
        int f;
        int g;
        Board board;
        bool operator<(const Node &o) const { return f > o.f; }
    };
    std::unordered_map<std::uint64_t, std::pair<std::uint64_t, int>> cameFrom; // state -> (previous, cell pressed)
    std::unordered_map<std::uint64_t, int> cost;
    std::priority_queue<Node> open;
    open.push({3 * distance(start), 0, start});
    cost[pack(start)] = 0;
    while (!open.empty() && cost.size() < 20'000'000) {
        const Node node = open.top();
        open.pop();
        const std::uint64_t key = pack(node.board);
        if (node.g != cost[key])
            continue;
        if (distance(node.board) == 0) {
            std::vector<int> presses;
            for (std::uint64_t at = key; at != pack(start); at = cameFrom[at].first)
                presses.insert(presses.begin(), cameFrom[at].second);
            return presses;
        }
        int blank = 0;
        while (node.board[std::size_t(blank)] != 0)
            ++blank;
        for (const int step : {-4, 4, -1, 1}) {
            const int cell = blank + step;
            if (cell < 0 || cell > 15 || ((step == 1 || step == -1) && cell / 4 != blank / 4))
                continue;
            Board next = node.board;
            std::swap(next[std::size_t(blank)], next[std::size_t(cell)]);
            const std::uint64_t nextKey = pack(next);
            const auto known = cost.find(nextKey);
            if (known != cost.end() && known->second <= node.g + 1)
                continue;
            cost[nextKey] = node.g + 1;
            cameFrom[nextKey] = {key, cell + 1};
            open.push({node.g + 1 + 3 * distance(next), node.g + 1, next});
        }
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SHOT.png LEFT TOP ART_FOLDER\n", argv[0]);
        return 2;
    }
    const QImage shot(QString::fromLocal8Bit(argv[1]));
    const Board board = readBoard(shot, std::atoi(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]));
    std::vector<int> sorted(board.begin(), board.end());
    std::sort(sorted.begin(), sorted.end());
    bool whole = true;
    for (int i = 0; i < 16; ++i) {
        std::printf("%d%c", board[std::size_t(i)], i == 15 ? '\n' : ' ');
        whole = whole && sorted[std::size_t(i)] == i;
    }
    const std::vector<int> presses = whole ? solve(board) : std::vector<int>{};
    for (std::size_t i = 0; i < presses.size(); ++i)
        std::printf("%s%d", i ? " " : "", presses[i]);
    std::printf("\n");
    return 0;
}

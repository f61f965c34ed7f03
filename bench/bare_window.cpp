// The toolkit's floor for the start-up benchmark: a bare Qt window with the game's
// menu bar and sixteen 50 x 50 pictures, and nothing else.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    const char *menus[][4] = {{"&Puzzle", "&Open", "&Close", "&Exit"},
                              {"Ne&w game", "&Normal", "&Super Hard", nullptr},
                              {"&BGSound", "Absent in current version", "Sound o&n", "Sound o&ff"},
                              {"&Help", "He&lp", "&About", nullptr}};
    for (const auto &menu : menus) {
        QMenu *top = window.menuBar()->addMenu(QString::fromLatin1(menu[0]));
        for (int i = 1; i < 4 && menu[i]; ++i)
            top->addAction(QString::fromLatin1(menu[i]));
    }
    auto *client = new QWidget;
    client->setFixedSize(217, 215);
    for (int k = 0; k < 16; ++k) {
        QPixmap picture(50, 50);
        picture.fill(QColor(20, 20, 60 + 10 * k));
        auto *cell = new QLabel(client);
        cell->setPixmap(picture);
        cell->setGeometry(8 + 50 * (k % 4), 8 + 50 * (k / 4), 50, 50);
    }
    window.setCentralWidget(client);
    window.show();
    return app.exec();
}

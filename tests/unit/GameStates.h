/*
 * Turns the menu entries, cells, overlay and marquee timer of a running game into one line of text
 * and looks that line up in a table of named states, so that a test can check a whole state with
 * one comparison. The match is exact: the order and spacing in flags() and in the table have to
 * change together.
 */
#pragma once

#include "GameFixture.h"

#include <QTimer>

#include <map>

inline QTimer *marqueeTimer(const GameFixture &g) { return g.form->findChild<QTimer *>(QStringLiteral("Timer1")); }

// Flags of every element that takes part in the game states, in one line.
inline QString flags(const GameFixture &g)
{
    QStringList out;
    for (const char *name : {"fil", "rfr", "ng", "nor", "sup", "bgs", "son", "soff", "hlp"})
        out << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(g.enabled(name));
    // `cells` falls at the first disabled cell and `anyCell` rises at the first enabled one: 15
    // enabled and one disabled give "mixed", which no state in the table has.
    bool cells = true, anyCell = false;
    for (int k = 1; k <= 16; ++k) {
        cells = cells && g.form->cell(k)->isEnabled();
        anyCell = anyCell || g.form->cell(k)->isEnabled();
    }
    out << QStringLiteral("cells=%1").arg(cells ? "1" : anyCell ? "mixed" : "0");
    // isVisible() also needs the window itself to be shown, which the fixture has done by now.
    out << QStringLiteral("overlay=%1").arg(g.form->image35()->isVisible());
    out << QStringLiteral("marquee=%1").arg(marqueeTimer(g)->isActive());
    return out.join(QLatin1Char(' '));
}

// The game states by the flags they show.
inline const std::map<QString, QString> &gameStates()
{
    // No two lines are equal, so the order of the search does not matter; a new state needs a line
    // of its own.
    static const std::map<QString, QString> table = {
        {"First", "fil=1 rfr=0 ng=0 nor=1 sup=1 bgs=1 son=0 soff=0 hlp=1 cells=1 overlay=0 marquee=1"},
        {"Normal", "fil=1 rfr=0 ng=0 nor=1 sup=1 bgs=1 son=0 soff=0 hlp=1 cells=1 overlay=0 marquee=0"},
        {"Normal after Super Hard", "fil=1 rfr=0 ng=0 nor=1 sup=0 bgs=1 son=0 soff=0 hlp=1 cells=1 overlay=0 marquee=0"},
        {"Super Hard", "fil=1 rfr=0 ng=1 nor=1 sup=0 bgs=1 son=0 soff=0 hlp=1 cells=1 overlay=0 marquee=0"},
        {"Solved", "fil=0 rfr=0 ng=1 nor=1 sup=1 bgs=0 son=0 soff=0 hlp=0 cells=0 overlay=0 marquee=0"},
        {"Help over First", "fil=0 rfr=0 ng=0 nor=1 sup=1 bgs=0 son=0 soff=0 hlp=0 cells=1 overlay=1 marquee=1"},
        {"Help over Normal", "fil=0 rfr=0 ng=0 nor=1 sup=1 bgs=0 son=0 soff=0 hlp=0 cells=1 overlay=1 marquee=0"},
        {"Help over Normal after Super Hard", "fil=0 rfr=0 ng=0 nor=1 sup=0 bgs=0 son=0 soff=0 hlp=0 cells=1 overlay=1 marquee=0"},
        {"Help over Super Hard", "fil=0 rfr=0 ng=1 nor=1 sup=0 bgs=0 son=0 soff=0 hlp=0 cells=1 overlay=1 marquee=0"},
        {"Normal under Help", "fil=1 rfr=0 ng=0 nor=1 sup=0 bgs=1 son=0 soff=0 hlp=1 cells=1 overlay=1 marquee=0"},
    };
    return table;
}

inline QString stateOf(const GameFixture &g)
{
    const QString now = flags(g);
    for (const auto &[name, expected] : gameStates())
        if (expected == now)
            return name;
    // An unknown state comes back as its raw flags, so a failed comparison shows what differs.
    return now;
}


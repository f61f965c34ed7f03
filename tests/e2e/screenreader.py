"""Reads and plays the board as a screen reader does, over the AT-SPI bus.

screenreader.py board BOARD PRESSES: checks the 4 x 4 table and its cells against
BOARD (as the screen shows it), plays PRESSES by the cells' Press actions and waits
to hear the solve. screenreader.py extents SCALE WINDOW_X CLIENT_Y: checks the cells'
places on the screen. screenreader.py activate MENU ENTRY: activates a menu entry by its
action, as a screen reader does, and checks that the reply comes while the dialog it
opens is up. screenreader.py about: checks the open About box.
"""
import re
import sys
import time

import pyatspi
from gi.repository import GLib


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def find(node, test, depth=0):
    if node is None or depth > 8:
        return None
    if test(node):
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), test, depth + 1)
        if found:
            return found
    return None


def game():
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(600):  # a minute at the most
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "kvadrix":
                return app
        time.sleep(0.1)
    fail("the game is not on the accessibility bus")


def names(table):
    return [table.getAccessibleAt(r, c).name for r in range(4) for c in range(4)]


def board_mode(shown, presses):
    board = find(game(), lambda n: n.getRole() == pyatspi.ROLE_TABLE)
    if board is None:
        fail("no table in the game")
    table = board.queryTable()
    if (table.nRows, table.nColumns) != (4, 4):
        fail("the board is %d x %d" % (table.nRows, table.nColumns))
    if board.childCount != 16:
        fail("the board has %d children, hidden holders among them?" % board.childCount)
    expected = ["Blank" if t == "0" else "Tile " + t for t in shown.split()]
    for index in range(16):
        cell = table.getAccessibleAt(index // 4, index % 4)
        if cell.getRole() != pyatspi.ROLE_TABLE_CELL:
            fail("cell %d is a %s" % (index + 1, cell.getRoleName()))
        if (table.getRowAtIndex(index), table.getColumnAtIndex(index)) != (index // 4, index % 4):
            fail("cell %d is not in row %d, column %d" % (index + 1, index // 4, index % 4))
        action = cell.queryAction()
        if action.nActions != 1 or action.getName(0) != "Press":
            fail("cell %d offers %s" % (index + 1, [action.getName(i) for i in range(action.nActions)]))
    if names(table) != expected:
        fail("the cells read %s, the screen shows %s" % (names(table), expected))

    heard = []

    def on_description(event):
        source = event.source
        if source is not None and source.getRole() == pyatspi.ROLE_TABLE and source.description == "Solved":
            heard.append(event)
            pyatspi.Registry.stop()

    def play():
        for cell in presses:
            k = int(cell) - 1
            table.getAccessibleAt(k // 4, k % 4).queryAction().doAction(0)
        return False

    pyatspi.Registry.registerEventListener(on_description, "object:property-change:accessible-description")
    GLib.idle_add(play)
    GLib.timeout_add_seconds(60, lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    if not heard:
        fail("no solve was heard after %d presses; the board reads %s" % (len(presses), names(table)))
    solved = ["Tile %d" % t for t in range(1, 16)] + ["Blank"]
    if names(table) != solved or board.description != "Solved":
        fail("after the solve the board reads %s (%r)" % (names(table), board.description))
    # A locked board takes no press, from a screen reader either. The action's reply
    # comes once the game has handled the press.
    table.getAccessibleAt(3, 2).queryAction().doAction(0)
    if names(table) != solved:
        fail("the locked board took a press: %s" % names(table))


def dialog():
    for _ in range(600):  # a minute at the most
        found = find(game(), lambda n: n.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER))
        if found is not None:
            return found
        time.sleep(0.1)
    fail("no dialog is on the bus")


def activate_mode(menu_name, entry_name):
    bar = find(game(), lambda n: n.getRole() == pyatspi.ROLE_MENU_BAR)
    menu = bar and find(bar, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == menu_name)
    popup = menu and menu.childCount == 1 and menu.getChildAtIndex(0)
    entry = popup and find(popup, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == entry_name)
    if entry is None:
        fail("no entry %s > %s on the bus" % (menu_name, entry_name))
    # The bus waits a little under a second for a reply before it reports none.
    try:
        done = entry.queryAction().doAction(0)
    except Exception as error:  # the library's own report of a missing reply
        fail("activating %s > %s got no reply: %s" % (menu_name, entry_name, error))
    if not done:
        fail("activating %s > %s was refused" % (menu_name, entry_name))
    if not dialog().getState().contains(pyatspi.STATE_MODAL):
        fail("the dialog of %s > %s does not say it is modal" % (menu_name, entry_name))


def about_mode():
    about = dialog()
    if find(about, lambda n: n.name == "Kvadrix logo") is None:
        fail("the About box's logo has no name")
    if find(about, lambda n: n.name == "kvadrix.example") is None:
        fail("the address is not read as the address alone")
    if find(about, lambda n: n.name == "(C) 2026 THE KVADRIX DEVELOPERS") is None:
        fail("the credit strip does not read as its credit line")


def extents_mode(scale, window_x, client_y):
    """Each cell's place on the screen, in the screen's pixels, at a scale factor."""
    board = find(game(), lambda n: n.getRole() == pyatspi.ROLE_TABLE)
    table = board.queryTable()
    for k in range(16):
        cell = table.getAccessibleAt(k // 4, k % 4)
        box = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        expected = (window_x + (8 + 50 * (k % 4)) * scale, client_y + (8 + 50 * (k // 4)) * scale, 50 * scale)
        if max(abs(box.x - expected[0]), abs(box.y - expected[1]),
               abs(box.width - expected[2]), abs(box.height - expected[2])) > 1:
            fail("at scale %s cell %d lies at %s, the screen shows it at %s"
                 % (scale, k + 1, (box.x, box.y, box.width, box.height), expected))


if sys.argv[1] == "extents":
    extents_mode(float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
elif sys.argv[1] == "board":
    board_mode(sys.argv[2], sys.argv[3].split())
elif sys.argv[1] == "activate":
    activate_mode(sys.argv[2], sys.argv[3])
else:
    about_mode()

"""Reads and plays the board as a screen reader does, over the AT-SPI bus.

screenreader.py board BOARD PRESSES: checks the 4 x 4 table and its cells against
BOARD (as the screen shows it), plays PRESSES by the cells' Press actions and waits
to hear the solve. screenreader.py extents SCALE WINDOW_X CLIENT_Y: checks the cells'
places on the screen. screenreader.py activate MENU ENTRY: activates a menu entry by its
action, as a screen reader does, and checks that the reply comes while the dialog it
opens is up. screenreader.py about: checks the open About box.
screenreader.py names: prints the cells' names, a line each, row by row.
screenreader.py open PATH: opens the file in the open Open dialog.
screenreader.py places SCALE LABEL FOLDER WINDOW...: checks the places of everything
the game shows (given its X windows as x,y,w,h) at a scale factor; at scale 1 they
are kept in FOLDER under LABEL, and at other scales held to those, scaled.
"""
import json
import os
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


def open_mode(path):
    """Opens a file by its name in the open Open dialog, by the name field's text and the Open button."""
    chooser = dialog()
    field = find(chooser, lambda n: n.getRole() == pyatspi.ROLE_TEXT and n.name.startswith("File name"))
    button = find(chooser, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "Open")
    if field is None or button is None:
        fail("the Open dialog has no file name field or no Open button")
    field.queryEditableText().setTextContents(path)
    if not button.queryAction().doAction(0):
        fail("the Open button refused its action")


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


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # gone while being read
        return False


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def inside(point, place):
    return place[0] <= point[0] < place[0] + place[2] and place[1] <= point[1] < place[1] + place[3]


def near(a, b, slack):
    return all(abs(p - q) <= slack for p, q in zip(a, b))


TOP_LEVELS = (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_FILE_CHOOSER)


def is_window(node, parent):
    """Whether the object has an X window of its own: a top level, or a menu that drops down."""
    if parent.getRole() == pyatspi.ROLE_APPLICATION:
        return node.getRole() in TOP_LEVELS
    return node.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU) and parent.getRole() == pyatspi.ROLE_MENU_ITEM


def places_mode(scale, label, folder, windows):
    """Each object the game shows lies where the screen shows it, in the screen's pixels:
    a window (a top level, a dropped-down menu) exactly on its X window; anything in it
    inside that window, where the same object lies at scale 1, scaled; and the object
    found at a leaf's centre is that leaf."""
    windows = [tuple(int(v) for v in w.split(",")) for w in windows]
    placed = {}  # a path of roles and places among siblings -> the place within its window
    leaves = []  # (leaf, the window object it lies in)
    problems = []

    def walk(node, parent, path, window, box_of_window, depth):
        place = extents(node)
        if is_window(node, parent):
            match = [w for w in windows if near(place, w, 1)]
            if not match:
                problems.append("%s lies at %s, the game's X windows at %s" % (path, place, windows))
                return
            window, box_of_window = node, match[0]
        elif place[2] > 0 and place[3] > 0:
            x, y, w, h = box_of_window
            if not (x - 1 <= place[0] and place[0] + place[2] <= x + w + 1 and
                    y - 1 <= place[1] and place[1] + place[3] <= y + h + 1):
                problems.append("%s lies at %s, outside its window at %s" % (path, place, box_of_window))
        # Named by roles alone: the cells' names change with every game.
        placed[re.sub(r":[^/#]*#", "#", path)] = (place[0] - box_of_window[0], place[1] - box_of_window[1],
                                                   place[2], place[3])
        kids = [node.getChildAtIndex(i) for i in range(node.childCount)] if depth < 14 else []
        kids = [k for k in kids if k is not None and showing(k)]
        # A point finds a leaf, unless it is too thin (a separator) for where Qt rounds a
        # window's place at a fractional scale.
        if not kids and min(place[2], place[3]) > 3 * scale + 1:
            leaves.append((node, window, path, place))
        for i, kid in enumerate(kids):
            walk(kid, node, "%s/%s:%s#%d" % (path, kid.getRoleName(), kid.name, i), window, box_of_window, depth + 1)

    app = game()
    for i in range(app.childCount):
        top = app.getChildAtIndex(i)
        if top is not None and showing(top):
            walk(top, app, "%s:%s#%d" % (top.getRoleName(), top.name, i), None, None, 0)
    if not placed and not problems:
        fail("at scale %s the game shows nothing on the bus" % scale)
    # Where widgets overlap (the About box's strip lies on its logo) the point may find
    # the other one, but never one that lies elsewhere. A tree view hands out a new
    # object for a cell each time it is asked, and finds no header by a point.
    def same(a, b):
        return a == b or (a.getRoleName(), a.name, extents(a)) == (b.getRoleName(), b.name, extents(b))

    for leaf, window, path, (x, y, w, h) in leaves:
        centre = (x + w // 2, y + h // 2)
        found = window.queryComponent().getAccessibleAtPoint(centre[0], centre[1], pyatspi.DESKTOP_COORDS)
        if found is None:
            problems.append("at the centre of %s at %s lies nothing" % (path, (x, y, w, h)))
        elif not (same(found, leaf) or inside(centre, extents(found)) and any(same(found, other) for other, _, _, _ in leaves)
                  or leaf.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER and same(found, leaf.parent)):
            problems.append("at the centre of %s lies %s:%s at %s" % (path, found.getRoleName(), found.name, extents(found)))
    kept = os.path.join(folder, label + ".json")
    if scale == 1:
        with open(kept, "w") as out:
            json.dump(placed, out)
    else:
        with open(kept) as saved:
            at_one = {path: tuple(place) for path, place in json.load(saved).items()}
        if set(at_one) != set(placed):
            problems.append("at scale 1 the game showed %s, now %s" % (sorted(set(at_one) - set(placed)),
                                                                         sorted(set(placed) - set(at_one))))
        for path, place in placed.items():
            if path in at_one and not near(place, [v * scale for v in at_one[path]], 2 * scale + 1):
                problems.append("%s lies at %s within its window, at scale 1 at %s" % (path, place, at_one[path]))
    if problems:
        fail("%s at scale %s: %d objects misplaced:\n  %s" % (label, scale, len(problems), "\n  ".join(problems[:12])))
    print("%s at scale %s: %d objects, %d leaves found at their centres" % (label, scale, len(placed), len(leaves)))


if sys.argv[1] == "names":
    board = find(game(), lambda n: n.getRole() == pyatspi.ROLE_TABLE)
    print("\n".join(names(board.queryTable())))
elif sys.argv[1] == "places":
    places_mode(float(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:])
elif sys.argv[1] == "extents":
    extents_mode(float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
elif sys.argv[1] == "board":
    board_mode(sys.argv[2], sys.argv[3].split())
elif sys.argv[1] == "open":
    open_mode(sys.argv[2])
elif sys.argv[1] == "activate":
    activate_mode(sys.argv[2], sys.argv[3])
else:
    about_mode()

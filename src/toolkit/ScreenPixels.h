#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Assistive tools (a magnifier, a screen reader's mouse review) take places on the
// screen in the screen's own pixels. Qt's accessibility bridge hands on the places
// its interfaces give, in Qt's device-independent pixels, and asks them about points
// in the same pixels, so above a scale factor of 1 every place is off.
//
// This factory puts every widget's interface, whichever factory made it, behind one
// that speaks the screen's pixels both ways: extents, the point asked about, the
// places of characters. Whatever is reached through it (menu entries, an item view's
// cells and headers, a cell's table, related objects) comes behind one as well, the
// same one each time, so that no object is reachable in Qt's own pixels.
//
// Install it with QAccessible::installFactory after every other factory: the newest
// is asked first, and this one asks the others for the interface it hands on.
QAccessibleInterface *screenPixelsFactory(const QString &className, QObject *object);

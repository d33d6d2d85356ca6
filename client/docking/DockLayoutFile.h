#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QRect>
#include <QString>
#include <QStringList>

// A dock layout file: an XML document whose root element is "sitelist". It
// holds the dock site (the names of its panels and the window's saved dock
// state) and the "application" record with the window's bounds.
struct TDockLayoutDocument {
    QDomDocument xml;

    // A document of the site's state and panel names, without the
    // application record.
    static TDockLayoutDocument create(const QByteArray& dockState, const QStringList& panelNames);
    // Parses a layout file's content. Raises with `fileName` and the reason
    // when it is no layout document.
    static TDockLayoutDocument parse(const QByteArray& content, const QString& fileName);

    QByteArray dockState() const;
    QStringList panelNames() const;
    QByteArray toBytes() const;
};

// Adds the "application" element under the root with the attributes
// "left", "top", "width" and "height".
void DockManagerWriteAppInfo(TDockLayoutDocument& document, const QRect& bounds);

// The window's bounds after the "application" element: each attribute that
// is missing keeps the current value; without the element, the current
// bounds. An attribute that is no integer raises a conversion error.
QRect DockManagerReadAppInfo(const TDockLayoutDocument& document, const QRect& current);

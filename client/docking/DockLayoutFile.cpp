/*
 * Writes and reads dock layout files as XML. The root "sitelist" holds a "site" element, with one
 * "panel" element per panel name and a "state" element carrying the window's dock state in base64.
 * It may also hold an "application" element with the window's bounds. create builds a document,
 * and parse checks that content is one. The accessors and DockManagerReadAppInfo then read the
 * first site and the first application element. Every failure raises platform::Exception.
 */
#include "DockLayoutFile.h"

#include "core/Exception.h"

namespace {

// The element names are shared by the writer and the readers, so both sides agree.
const QString Root = QStringLiteral("sitelist");
const QString SiteElement = QStringLiteral("site");
const QString PanelElement = QStringLiteral("panel");
const QString StateElement = QStringLiteral("state");
const QString Application = QStringLiteral("application");

// Every parse failure goes through this function; the message wraps the file name and the reason.
[[noreturn]] void notALayout(const QString& fileName, const QString& reason)
{
    throw platform::Exception(QStringLiteral("\"%1\" is not a valid layout file: %2").arg(fileName, reason));
}

// Returns `current` when the attribute is absent. Surrounding whitespace is ignored, so " 640 "
// gives 640, while "64O" raises.
int integerAttribute(const QDomElement& element, const QString& name, int current)
{
    if (!element.hasAttribute(name))
        return current;
    const QString text = element.attribute(name);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw platform::Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

TDockLayoutDocument TDockLayoutDocument::create(const QByteArray& dockState, const QStringList& panelNames)
{
    TDockLayoutDocument document;
    // The processing instruction comes first, so the bytes from toBytes begin with the XML
    // declaration.
    document.xml.appendChild(document.xml.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.xml.createElement(Root);
    document.xml.appendChild(root);
    QDomElement site = document.xml.createElement(SiteElement);
    // The site's name is fixed; parse never reads it.
    site.setAttribute(QStringLiteral("name"), QStringLiteral("Site"));
    root.appendChild(site);
    for (const QString& name : panelNames) {
        QDomElement panel = document.xml.createElement(PanelElement);
        panel.setAttribute(QStringLiteral("name"), name);
        site.appendChild(panel);
    }
    QDomElement state = document.xml.createElement(StateElement);
    // Base64 output is ASCII only, so Latin-1 keeps it unchanged as text.
    state.appendChild(document.xml.createTextNode(QString::fromLatin1(dockState.toBase64())));
    site.appendChild(state);
    return document;
}

TDockLayoutDocument TDockLayoutDocument::parse(const QByteArray& content, const QString& fileName)
{
    TDockLayoutDocument document;
    QString error;
    int line = 0;
    int column = 0;
    // setContent reports the message, line and column, and all three go into the reason.
    if (!document.xml.setContent(content, &error, &line, &column))
        notALayout(fileName, QStringLiteral("%1 (line %2, column %3)").arg(error).arg(line).arg(column));
    const QDomElement root = document.xml.documentElement();
    if (root.tagName() != Root)
        notALayout(fileName, QStringLiteral("the root element is not \"%1\"").arg(Root));
    // Only the first site element counts, here and in the accessors.
    const QDomElement site = root.firstChildElement(SiteElement);
    if (site.isNull())
        notALayout(fileName, QStringLiteral("it holds no dock site"));
    const QString stateText = site.firstChildElement(StateElement).text().trimmed();
    // AbortOnBase64DecodingErrors makes invalid characters fail. Empty text decodes without error,
    // so emptiness is checked on its own.
    const auto state = QByteArray::fromBase64Encoding(stateText.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (stateText.isEmpty() || !state)
        notALayout(fileName, QStringLiteral("its dock state is missing or damaged"));
    // Panel names are not checked here; the dock site's LoadFromFile compares them with its
    // panels.
    return document;
}

QByteArray TDockLayoutDocument::dockState() const
{
    const QDomElement site = xml.documentElement().firstChildElement(SiteElement);
    // Decodes leniently; for parsed documents, parse has already rejected bad state text.
    return QByteArray::fromBase64(site.firstChildElement(StateElement).text().trimmed().toLatin1());
}

QStringList TDockLayoutDocument::panelNames() const
{
    QStringList names;
    const QDomElement site = xml.documentElement().firstChildElement(SiteElement);
    for (QDomElement panel = site.firstChildElement(PanelElement); !panel.isNull();
         panel = panel.nextSiblingElement(PanelElement))
        names << panel.attribute(QStringLiteral("name"));
    return names;
}

// Nested elements are indented by two spaces.
QByteArray TDockLayoutDocument::toBytes() const { return xml.toByteArray(2); }

void DockManagerWriteAppInfo(TDockLayoutDocument& document, const QRect& bounds)
{
    QDomElement application = document.xml.createElement(Application);
    application.setAttribute(QStringLiteral("left"), bounds.left());
    application.setAttribute(QStringLiteral("top"), bounds.top());
    application.setAttribute(QStringLiteral("width"), bounds.width());
    application.setAttribute(QStringLiteral("height"), bounds.height());
    // The element goes after the site. Calling this twice adds a second element, and
    // DockManagerReadAppInfo reads only the first.
    document.xml.documentElement().appendChild(application);
}

QRect DockManagerReadAppInfo(const TDockLayoutDocument& document, const QRect& current)
{
    const QDomElement application = document.xml.documentElement().firstChildElement(Application);
    if (application.isNull())
        return current;
    // Each attribute falls back on its own: with only width="800", the result keeps the current
    // left, top and height and takes width 800.
    const int width = integerAttribute(application, QStringLiteral("width"), current.width());
    const int height = integerAttribute(application, QStringLiteral("height"), current.height());
    const int top = integerAttribute(application, QStringLiteral("top"), current.top());
    const int left = integerAttribute(application, QStringLiteral("left"), current.left());
    return QRect(left, top, width, height);
}

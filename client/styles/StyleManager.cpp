/*
 * Builds the application's looks from bundled resources and switches between them. The constructor
 * reads one style sheet template and a JSON array of colour entries, and turns each entry into a
 * palette plus a copy of the template with its @name@ placeholders filled from colours derived
 * from that entry. It also records the style name and palette in force at construction, so that
 * the system look can be put back later. TrySetStyle either restores that recorded look or applies
 * a ready style on top of Fusion. FollowCurrentLook refreshes widgets after a switch, and the dock
 * helpers read per-dock sheets from the same resources.
 */
#include "StyleManager.h"

#include "ui/Contrast.h"
#include "ui/DialogService.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

static void loadStyleResources()
{
    // The static local runs Q_INIT_RESOURCE only once, however often the constructor or
    // DockStyleSheet calls this.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(styles);
        return true;
    }();
    (void)loaded;
}

namespace {

// A resource that cannot be opened gives an empty string, so a missing template yields empty
// sheets and a missing JSON file yields no ready styles.
QString resourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool isDark(const QColor& color) { return color.lightnessF() < 0.5; }

TReadyStyle makeStyle(const QJsonObject& entry, const QString& sheetTemplate)
{
    const QColor window(entry.value(QStringLiteral("window")).toString());
    const QColor text(entry.value(QStringLiteral("text")).toString());
    const QColor base(entry.value(QStringLiteral("base")).toString());
    const QColor highlight(entry.value(QStringLiteral("highlight")).toString());
    // The window colour's lightness sets the direction of every derived shade: on a dark window
    // (lightness below 0.5) buttons, hover, borders and alternate rows are lighter, on a light one
    // darker.
    const bool dark = isDark(window);
    const QColor button = dark ? window.lighter(125) : window.darker(108);
    const QColor hover = dark ? button.lighter(120) : button.darker(108);
    const QColor border = dark ? window.lighter(160) : window.darker(130);
    const QColor highlightedText = platform::blackOrWhiteOn(highlight);
    QColor disabledText = text;
    // Placeholder and disabled text use the text colour at 45% opacity.
    disabledText.setAlphaF(0.45f);

    TReadyStyle style;
    style.name = entry.value(QStringLiteral("name")).toString();
    QPalette& p = style.palette;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, dark ? base.lighter(115) : base.darker(104));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, highlightedText);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);

    const QList<std::pair<const char*, QColor>> colours = {
        {"window", window},
        {"text", text},
        {"base", base},
        {"highlight", highlight},
        {"button", button},
        {"hover", hover},
        {"border", border},
        {"highlightedText", highlightedText},
        {"disabledText", disabledText},
    };
    style.styleSheet = sheetTemplate;
    // Each placeholder such as @hover@ is replaced by its colour; opaque colours are written as
    // #rrggbb, translucent ones such as disabledText as #aarrggbb, so the alpha survives into the
    // sheet.
    for (const auto& [name, colour] : colours)
        style.styleSheet.replace(QLatin1Char('@') + QLatin1String(name) + QLatin1Char('@'),
            colour.alpha() == 255 ? colour.name() : colour.name(QColor::HexArgb));
    return style;
}

} // namespace

const QString TStyleManager::SystemStyle = QStringLiteral("Windows");

TStyleManager::TStyleManager()
{
    loadStyleResources();
    const QString sheetTemplate = resourceText(QStringLiteral(":/styles/application.qss"));
    const QJsonArray entries
        = QJsonDocument::fromJson(resourceText(QStringLiteral(":/styles/styles.json")).toUtf8()).array();
    for (const QJsonValue& entry : entries)
        ready_.append(makeStyle(entry.toObject(), sheetTemplate));
    // Captured before any TrySetStyle, so choosing the system style brings back the style and
    // palette the application started with.
    systemStyleName_ = QApplication::style()->name();
    systemPalette_ = QApplication::palette();
}

QStringList TStyleManager::StyleNames() const
{
    QStringList names{SystemStyle};
    for (const TReadyStyle& style : ready_)
        names << style.name;
    return names;
}

std::optional<TReadyStyle> TStyleManager::ReadyStyle(const QString& name) const
{
    for (const TReadyStyle& style : ready_)
        if (style.name == name)
            return style;
    return std::nullopt;
}

bool TStyleManager::TrySetStyle(const QString& name)
{
    // When the application is not a QApplication, only the active name changes.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (name == SystemStyle) {
        if (app) {
            app->setStyleSheet(QString());
            // The sheet is cleared first, and the style is recreated from its recorded name.
            QApplication::setStyle(QStyleFactory::create(systemStyleName_));
            QApplication::setPalette(systemPalette_);
        }
        active_ = name;
        return true;
    }
    const std::optional<TReadyStyle> style = ReadyStyle(name);
    // An unknown name leaves the active style as it was and returns false.
    if (!style) {
        platform::DialogService::current().error(QStringLiteral("Style \"%1\" not found").arg(name));
        return false;
    }
    if (app) {
        // Every ready style is drawn by Fusion, with its palette and then its sheet, which was
        // filled from the same colours.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(style->palette);
        app->setStyleSheet(style->styleSheet);
    }
    active_ = name;
    return true;
}

void FollowCurrentLook(QWidget* root)
{
    // The root and all its descendants, root first.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        // An empty palette sets no roles of its own, so the widget takes its colours from its
        // parent and the application again.
        widget->setPalette(QPalette());
        // A sheet still in force gives its colours again.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

QStringList DockStyleNames()
{
    return {QStringLiteral("VS2005"), QStringLiteral("VS2010"), QStringLiteral("VS2012"), QStringLiteral("VS2012Blue"),
        QStringLiteral("VS2012Dark")};
}

QString DockStyleSheet(const QString& name)
{
    // Only the five listed names form a resource path; any other name gives an empty sheet.
    if (!DockStyleNames().contains(name))
        return {};
    loadStyleResources();
    return resourceText(QStringLiteral(":/styles/docks/%1.qss").arg(name));
}

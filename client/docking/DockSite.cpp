#include "DockSite.h"

#include "AutoHideStrip.h"
#include "SlideOutPanel.h"
#include "DockLayoutFile.h"
#include "StyleManager.h"
#include "DesignControls.h"
#include "WindowPlacement.h"

#include "core/Exception.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <functional>

namespace {

// The top part's share of the height; the bottom tabs take the rest.
constexpr double TopShare = 0.704;

// The zones in the order in which the design layout builds them.
constexpr TDockZone ZoneOrder[] = {TDockZone::Side, TDockZone::Beside, TDockZone::Documents, TDockZone::Bottom};

} // namespace

TDockSite::TDockSite(QMainWindow* window, const QList<TDockedPanel>& panels)
    : QObject(window)
    , window_(window)
    , docked_(panels)
    , strip_(new TAutoHideStrip(window))
{
    setObjectName(QStringLiteral("Site"));
    for (const TDockedPanel& panel : docked_)
        panels_.append(panel.dock);
    window_->setDockNestingEnabled(true);
    // The left column spans the whole height; the bottom tabs span the rest.
    window_->setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    window_->setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    window_->addToolBar(Qt::LeftToolBarArea, strip_);
    for (const TDockZone zone : ZoneOrder)
        for (QDockWidget* panel : zonePanels(zone))
            if (const int width = entryOf(panel)->autoHideWidth; width > 0)
                strip_->addPanel(panel, width);
    for (QDockWidget* panel : panels_) {
        panel->setFeatures(
            QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        connect(panel, &QDockWidget::dockLocationChanged, this, [this] { applyTabScrolling(); });
    }
    // The controls that carry a font of their own keep it when the site's
    // font changes.
    for (QDockWidget* panel : panels_)
        for (QWidget* widget : panel->findChildren<QWidget*>())
            if (widget->testAttribute(Qt::WA_SetFont))
                ownFont_.insert(widget);
    setFont(verdana(11));
    setStyleName(QStringLiteral("VS2012"));
    arrange();
}

const TPanelEntry* TDockSite::entryOf(const QDockWidget* panel) const
{
    for (const TDockedPanel& docked : docked_)
        if (docked.dock == panel)
            return docked.entry;
    return nullptr;
}

QList<QDockWidget*> TDockSite::zonePanels(TDockZone zone) const
{
    QList<QDockWidget*> tabs;
    for (const TDockedPanel& panel : docked_) {
        if (panel.entry->zone != zone)
            continue;
        if (panel.entry->activeTab)
            tabs.prepend(panel.dock);
        else
            tabs.append(panel.dock);
    }
    return tabs;
}

QDockWidget* TDockSite::activePanel(TDockZone zone) const
{
    const QList<QDockWidget*> tabs = zonePanels(zone);
    return tabs.isEmpty() ? nullptr : tabs.front();
}

void TDockSite::arrange()
{
    strip_->slideIn();
    for (QDockWidget* panel : panels_) {
        window_->removeDockWidget(panel);
        panel->setFloating(false);
    }
    QDockWidget* beside = nullptr;
    for (const TDockZone zone : ZoneOrder) {
        const QList<QDockWidget*> tabs = zonePanels(zone);
        if (tabs.isEmpty())
            continue;
        QDockWidget* first = tabs.front();
        switch (zone) {
        case TDockZone::Side: window_->addDockWidget(Qt::LeftDockWidgetArea, first); break;
        case TDockZone::Beside:
            window_->addDockWidget(Qt::TopDockWidgetArea, first);
            beside = first;
            break;
        case TDockZone::Documents:
            if (beside)
                window_->splitDockWidget(beside, first, Qt::Horizontal);
            else
                window_->addDockWidget(Qt::TopDockWidgetArea, first);
            break;
        case TDockZone::Bottom: window_->addDockWidget(Qt::BottomDockWidgetArea, first); break;
        }
        for (QDockWidget* tab : tabs.mid(1))
            window_->tabifyDockWidget(first, tab);
    }
    for (QDockWidget* panel : panels_)
        panel->show();
    raiseActivePanels();
    // Set to hide automatically: collapsed into the side strip.
    for (const TDockedPanel& panel : docked_)
        if (panel.entry->autoHideWidth > 0)
            panel.dock->hide();
    strip_->updateTabs();
    applyTabScrolling();
}

void TDockSite::raiseActivePanels()
{
    for (const TDockZone zone : ZoneOrder)
        if (QDockWidget* active = activePanel(zone))
            active->raise();
}

void TDockSite::ApplyDesignLayout()
{
    arrange();
    // The shares are of the site: the height between the ribbon and the
    // status bar. A panel keeps at least its minimum size.
    if (window_->layout())
        window_->layout()->activate();
    int height = window_->height();
    if (const QWidget* ribbon = window_->menuWidget())
        height -= ribbon->height();
    if (const QWidget* status = window_->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        status && status->isVisible())
        height -= status->height();
    height = std::max(height, 100);
    QDockWidget* top = activePanel(TDockZone::Documents);
    QDockWidget* bottom = activePanel(TDockZone::Bottom);
    if (top && bottom)
        window_->resizeDocks({top, bottom}, {int(height * TopShare), height - int(height * TopShare)}, Qt::Vertical);
    // The active tabs are chosen once the tab bars exist.
    if (window_->layout())
        window_->layout()->activate();
    raiseActivePanels();
}

void TDockSite::SaveToFile(const QString& fileName) const
{
    QStringList names;
    for (const TDockedPanel& panel : docked_)
        names << panel.entry->name;
    TDockLayoutDocument document = TDockLayoutDocument::create(window_->saveState(), names);
    DockManagerWriteAppInfo(document, QRect(window_->x(), window_->y(), window_->width(), window_->height()));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.toBytes()) < 0 || !file.commit())
        throw platform::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

void TDockSite::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const TDockLayoutDocument document = TDockLayoutDocument::parse(file.readAll(), fileName);
    for (const QString& name : document.panelNames()) {
        const bool known = std::any_of(
            docked_.cbegin(), docked_.cend(), [&](const TDockedPanel& panel) { return panel.entry->name == name; });
        if (!known)
            throw platform::Exception(
                QStringLiteral("The layout file \"%1\" names a panel that does not exist: \"%2\"").arg(fileName, name));
    }
    const QRect current(window_->x(), window_->y(), window_->width(), window_->height());
    const QRect bounds = DockManagerReadAppInfo(document, current);
    strip_->slideIn();
    const QByteArray before = window_->saveState();
    if (!window_->restoreState(document.dockState())) {
        window_->restoreState(before);
        strip_->updateTabs();
        throw platform::Exception(
            QStringLiteral("\"%1\" is not a valid layout file: its dock state cannot be applied").arg(fileName));
    }
    if (bounds != current)
        placeWindow(bounds);
    strip_->updateTabs();
    applyTabScrolling();
}

void TDockSite::placeWindow(const QRect& bounds)
{
    // A window last closed on a screen that is gone comes back whole on the
    // screen its centre lies on, or else on the primary one.
    const QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QSize frame = window_->frameGeometry().size() - window_->size();
    QRect placed(bounds.topLeft(), bounds.size() + frame);
    if (screen)
        placed = KeepOnScreen(placed, screen->availableGeometry());
    window_->move(placed.topLeft());
    window_->resize(placed.size() - frame);
}

bool TDockSite::isOnTabPage(QDockWidget* panel) const
{
    return !panel->isFloating() && !window_->tabifiedDockWidgets(panel).isEmpty();
}

void TDockSite::DockAsTabbedDocument(QDockWidget* panel)
{
    // The document area is where its active panel sits; without that panel
    // docked there is no area to dock into.
    QDockWidget* document = activePanel(TDockZone::Documents);
    if (!document || panel == document || document->isFloating() || document->isHidden())
        return;
    panel->setFloating(false);
    window_->tabifyDockWidget(document, panel);
    panel->show();
    panel->raise();
    applyTabScrolling();
}

bool TDockSite::CloseActivePanel()
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // A panel slid out over the others goes back into its strip.
    if (strip_->panelOut() && strip_->slideOutFrame()->isAncestorOf(focus)) {
        strip_->slideIn();
        return true;
    }
    for (QDockWidget* panel : panels_) {
        if (panel->isVisible() && panel->isAncestorOf(focus)) {
            panel->close();
            return true;
        }
    }
    return false;
}

void TDockSite::setScrollDocTabs(bool on)
{
    scrollDocTabs_ = on;
    applyTabScrolling();
}

void TDockSite::applyTabScrolling()
{
    for (QTabBar* tabs : window_->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        tabs->setUsesScrollButtons(scrollDocTabs_);
}

void TDockSite::setStyleName(const QString& name)
{
    styleName_ = name;
    window_->setStyleSheet(DockStyleSheet(name));
}

void TDockSite::setFont(const QFont& font)
{
    // The contents of a panel slid out go home first, to follow too.
    strip_->slideIn();
    font_ = font;
    // Under a style sheet a widget does not always take its parent's new
    // font, so each one that follows its parent is given the font itself.
    std::function<void(QWidget*)> follow = [&](QWidget* widget) {
        if (ownFont_.contains(widget))
            return;
        widget->setFont(font);
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            follow(child);
    };
    for (QDockWidget* panel : panels_)
        follow(panel);
}

#include "DockSite.h"

#include "AutoHideStrip.h"
#include "SlideOutPanel.h"
#include "DockLayoutFile.h"
#include "StyleManager.h"

#include "core/Exception.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QLayout>
#include <QMainWindow>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabBar>
#include <functional>

namespace {

constexpr int AutoHideWidth = 447;
// The top part's share of the height; the bottom tabs take the rest.
constexpr double TopShare = 0.704;

QFont verdana11()
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(11);
    return font;
}

} // namespace

TDockSite::TDockSite(QMainWindow* window, const Panels& panels)
    : QObject(window)
    , window_(window)
    , named_(panels)
    , panels_{panels.alarms, panels.eventLog, panels.instrumentTest, panels.recentHistory, panels.resultTrends,
          panels.schedules, panels.sequence}
    , strip_(new TAutoHideStrip(window))
{
    setObjectName(QStringLiteral("Site"));
    window_->setDockNestingEnabled(true);
    // The left column spans the whole height; the bottom tabs span the rest.
    window_->setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    window_->setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    window_->addToolBar(Qt::LeftToolBarArea, strip_);
    strip_->addPanel(named_.schedules, AutoHideWidth);
    strip_->addPanel(named_.instrumentTest, AutoHideWidth);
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
    setFont(verdana11());
    setStyleName(QStringLiteral("VS2012"));
    arrange();
}

void TDockSite::arrange()
{
    strip_->slideIn();
    for (QDockWidget* panel : panels_) {
        window_->removeDockWidget(panel);
        panel->setFloating(false);
    }
    window_->addDockWidget(Qt::LeftDockWidgetArea, named_.schedules);
    window_->addDockWidget(Qt::TopDockWidgetArea, named_.instrumentTest);
    window_->splitDockWidget(named_.instrumentTest, named_.sequence, Qt::Horizontal);
    window_->tabifyDockWidget(named_.sequence, named_.alarms);
    window_->addDockWidget(Qt::BottomDockWidgetArea, named_.eventLog);
    window_->tabifyDockWidget(named_.eventLog, named_.recentHistory);
    window_->tabifyDockWidget(named_.eventLog, named_.resultTrends);
    for (QDockWidget* panel : panels_)
        panel->show();
    named_.sequence->raise();
    named_.eventLog->raise();
    // Set to hide automatically: collapsed into the side strip.
    named_.schedules->hide();
    named_.instrumentTest->hide();
    strip_->updateTabs();
    applyTabScrolling();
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
    window_->resizeDocks(
        {named_.sequence, named_.eventLog}, {int(height * TopShare), height - int(height * TopShare)}, Qt::Vertical);
    // The active tabs are chosen once the tab bars exist.
    if (window_->layout())
        window_->layout()->activate();
    named_.sequence->raise();
    named_.eventLog->raise();
}

void TDockSite::SaveToFile(const QString& fileName) const
{
    QStringList names;
    for (const QDockWidget* panel : panels_)
        names << panel->objectName();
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
            panels_.cbegin(), panels_.cend(), [&](const QDockWidget* panel) { return panel->objectName() == name; });
        if (!known)
            throw platform::Exception(
                QStringLiteral("The layout file \"%1\" names a panel that does not exist: \"%2\"").arg(fileName, name));
    }
    const QRect bounds
        = DockManagerReadAppInfo(document, QRect(window_->x(), window_->y(), window_->width(), window_->height()));
    strip_->slideIn();
    const QByteArray before = window_->saveState();
    if (!window_->restoreState(document.dockState())) {
        window_->restoreState(before);
        strip_->updateTabs();
        throw platform::Exception(
            QStringLiteral("\"%1\" is not a valid layout file: its dock state cannot be applied").arg(fileName));
    }
    window_->move(bounds.topLeft());
    window_->resize(bounds.size());
    strip_->updateTabs();
    applyTabScrolling();
}

bool TDockSite::isOnTabPage(QDockWidget* panel) const
{
    return !panel->isFloating() && !window_->tabifiedDockWidgets(panel).isEmpty();
}

void TDockSite::DockAsTabbedDocument(QDockWidget* panel)
{
    // The document area is where the sequence sits; without it docked there
    // is no area to dock into.
    QDockWidget* document = named_.sequence;
    if (panel == document || document->isFloating() || document->isHidden())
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

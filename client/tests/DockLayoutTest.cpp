// The dock site of the main window: design layout, layout files, panel
// menus, Ctrl+F4 and styles.
#include "ClientTestSupport.h"
#include "DockLayoutFile.h"
#include "DockSite.h"
#include "PanelMenus.h"
#include "d_MainFormUnit.h"
#include "panels/PanelImages.h"
#include "panels/PanelTable.h"

#include "ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/Exception.h"
#include <gtest/gtest.h>

namespace {

// Each window of these tests takes ports of its own: slots 70 to 79.
TClientSettings settingsIn(const QString& folder) { return nextWindowSettings(folder, 70); }

// Finds the dock panel by object name anywhere under the window. The result is null when no child
// has that name, and every caller dereferences it, so each name used must be one of the window's
// panels.
QDockWidget* panel(TfrmMain& window, const char* name)
{
    return window.findChild<QDockWidget*>(QString::fromLatin1(name));
}

// Built from x, y, width and height, which exclude the window frame. The off-screen test compares
// frameGeometry instead and adds the frame margins itself.
QRect bounds(const QWidget& window) { return {window.x(), window.y(), window.width(), window.height()}; }

// Opening WriteOnly truncates any existing file, so the planted bytes replace an earlier layout
// completely. Tests call this before start(), which is when the window reads its layout.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // In a void helper, ASSERT_TRUE returns only from this helper. A failed open is recorded as a
    // failure, but the calling test carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Names come in the order dockPanels() returns them, which is the list a layout document needs for
// every panel.
QStringList panelNames(TfrmMain& window)
{
    QStringList names;
    for (const QDockWidget* dock : window.dockPanels())
        names << dock->objectName();
    return names;
}

// Each test gets a fresh temporary folder for its settings and layout files. It also gets scripted
// dialogs whose texts() the tests read to see which message boxes the window raised.
class DockLayout : public ::testing::Test {
protected:
    // For example, path("current.xml") yields "<temporary folder>/current.xml".
    QString path(const char* name) const { return folder_.path() + QLatin1Char('/') + QLatin1String(name); }
    // The window reads its layout files while it is created and shown. Any file a test wants
    // loaded must therefore be written before this call.
    std::unique_ptr<TfrmMain> start()
    {
        auto window = std::make_unique<TfrmMain>(settingsIn(folder_.path()));
        window->show();
        // Running pending events lets show-time work, such as restoring the layout and settling
        // the geometry, finish before the test reads any state.
        QApplication::processEvents();
        return window;
    }

    // QTemporaryDir deletes the folder and everything in it when the fixture is destroyed, so
    // layout files never carry over between tests.
    QTemporaryDir folder_;
    platform::ScopedScriptedDialogs dialogs_;
};

} // namespace

// On a start with no layout files, default.xml is written from the design, and current.xml appears
// only when the window closes. A second start restores bounds and panel visibility from
// current.xml and leaves default.xml exactly as it was first written.
TEST_F(DockLayout, TheFirstStartWritesTheDesignAndTheNextStartRestoresTheWindow)
{
    {
        auto window = start();
        EXPECT_TRUE(QFile::exists(path("default.xml")));
        EXPECT_FALSE(QFile::exists(path("current.xml")));
        // The design starts Schedules collapsed, so it is not visible until its view action runs
        // further down.
        EXPECT_FALSE(panel(*window, "pnlSchedules")->isVisible()); // collapsed into the side strip
        EXPECT_TRUE(panel(*window, "pnlSequence")->isVisible());
        EXPECT_TRUE(panel(*window, "pnlEventLog")->isVisible());
        window->move(40, 50);
        window->resize(700, 600);
        panel(*window, "pnlResultTrends")->close();
        panel(*window, "pnlSchedules")->toggleViewAction()->trigger(); // docked
        // Closing the window writes current.xml with the moved bounds, the closed Result Trends
        // panel and the docked Schedules panel.
        window->close();
        EXPECT_TRUE(QFile::exists(path("current.xml")));
    }
    // The design bytes are captured between the two starts so the test can show that the second
    // start does not rewrite them.
    const QByteArray design = [&] {
        QFile file(path("default.xml"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    auto window = start();
    EXPECT_EQ(bounds(*window), QRect(40, 50, 700, 600));
    // A panel closed before the save is still closed after the restore.
    EXPECT_TRUE(panel(*window, "pnlResultTrends")->isHidden());
    EXPECT_TRUE(panel(*window, "pnlSchedules")->isVisible());
    // The design file is written once only.
    QFile file(path("default.xml"));
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), design);
    // A usable current.xml is loaded without any message box on either start.
    EXPECT_TRUE(dialogs_->texts().isEmpty()) << dialogs_->texts().join('\n').toStdString();
}

// The saved document has a "sitelist" root and an "application" element with exactly the four
// geometry attributes. Its panel list uses the same order as the view menu items checked further
// down.
TEST_F(DockLayout, TheLayoutDocumentHoldsTheSiteAndTheApplicationRecord)
{
    start()->close();
    QFile file(path("current.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TDockLayoutDocument document = TDockLayoutDocument::parse(file.readAll(), file.fileName());
    EXPECT_EQ(document.xml.documentElement().tagName(), QStringLiteral("sitelist"));
    const QDomElement application = document.xml.documentElement().firstChildElement(QStringLiteral("application"));
    ASSERT_FALSE(application.isNull());
    const QDomNamedNodeMap attributes = application.attributes();
    // The count is exactly four, so an extra attribute written into the application record fails
    // this check.
    EXPECT_EQ(attributes.count(), 4);
    for (const char* name : {"left", "top", "width", "height"})
        EXPECT_TRUE(application.hasAttribute(QString::fromLatin1(name))) << name;
    EXPECT_EQ(document.panelNames(),
        (QStringList{"pnlAlarms", "pnlEventLog", "pnlIntrumentTest", "pnlRecentHistory", "pnlResultTrends",
            "pnlSchedules", "pnlSequence"}));
}

// DockManagerReadAppInfo starts from the current rectangle and replaces only the attributes it
// finds. For example, width 640 and left -5 over (10,20,300,400) give (-5,20,640,400). A
// non-integer attribute throws an exception instead of being skipped.
TEST_F(DockLayout, ApplicationRecordReadsWhatIsThereAndKeepsTheRest)
{
    TDockLayoutDocument document = TDockLayoutDocument::create("state", {});
    const QRect current(10, 20, 300, 400);
    // With no application element at all, the current rectangle comes back unchanged.
    EXPECT_EQ(DockManagerReadAppInfo(document, current), current);
    QDomElement application = document.xml.createElement(QStringLiteral("application"));
    application.setAttribute(QStringLiteral("width"), 640);
    // Negative coordinates are taken as they are; reading does not clamp them to the screen.
    application.setAttribute(QStringLiteral("left"), -5);
    document.xml.documentElement().appendChild(application);
    EXPECT_EQ(DockManagerReadAppInfo(document, current), QRect(-5, 20, 640, 400));
    application.setAttribute(QStringLiteral("top"), QStringLiteral("ten"));
    try {
        DockManagerReadAppInfo(document, current);
        // This line runs only if the bad "top" value did not throw.
        ADD_FAILURE();
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'ten' is not a valid integer value"));
    }
}

// The planted layout has the design state and all panel names but no application record. The next
// start must keep the design bounds and show no message.
TEST_F(DockLayout, ALayoutWithoutTheApplicationRecordKeepsTheWindowWhereItIs)
{
    QRect designBounds;
    {
        auto window = start();
        designBounds = bounds(*window);
        writeFile(path("current.xml"), TDockLayoutDocument::create(window->saveState(), panelNames(*window)).toBytes());
    }
    auto window = start();
    EXPECT_EQ(bounds(*window), designBounds);
    EXPECT_TRUE(dialogs_->texts().isEmpty()) << dialogs_->texts().join('\n').toStdString();
}

// Each case plants a current.xml that cannot be used. The expected result is one message box with
// a fixed text, the specific reason in the event log, and the design layout and bounds instead of
// the file's.
TEST_F(DockLayout, ALayoutFileThatCannotBeUsedIsReportedOnceAndTheDefaultLayoutIsUsed)
{
    QByteArray goodState;
    {
        auto window = start();
        panel(*window, "pnlEventLog")->close();
        // This state is saved with Event Log closed. A case that applied it would hide Event Log,
        // so the later visibility check shows the design was used instead.
        goodState = window->saveState();
    }
    // Builds a valid document around goodState with an application record at (1,2,500,400). It
    // then rewrites the width text so the record can hold a non-integer value; with "500" the
    // bytes stay the same.
    auto withApp = [&](const QStringList& panels, const QString& width) {
        TDockLayoutDocument document = TDockLayoutDocument::create(goodState, panels);
        DockManagerWriteAppInfo(document, QRect(1, 2, 500, 400));
        QByteArray bytes = document.toBytes();
        return bytes.replace("width=\"500\"", ("width=\"" + width + "\"").toUtf8());
    };
    struct Case {
        QByteArray content;
        QString message;
    };
    // The cases are: an unreadable document, a wrong root element, two state texts that fail with
    // different messages, an unknown panel name, and a non-integer application attribute.
    const QList<Case> cases = {
        {"<sitelist><site>", QStringLiteral("is not a valid layout file")},
        {"<layout/>", QStringLiteral("the root element is not \"sitelist\"")},
        {"<sitelist><site name=\"Site\"><state>!!!</state></site></sitelist>", QStringLiteral("dock state")},
        {"<sitelist><site name=\"Site\"><state>AAAA</state></site></sitelist>", QStringLiteral("cannot be applied")},
        {withApp({QStringLiteral("pnlEventLog"), QStringLiteral("pnlGhost")}, QStringLiteral("500")),
            QStringLiteral("names a panel that does not exist: \"pnlGhost\"")},
        {withApp({QStringLiteral("pnlEventLog")}, QStringLiteral("wide")),
            QStringLiteral("'wide' is not a valid integer value")},
    };
    for (const Case& c : cases) {
        // Clearing the recorded texts makes the count of one cover only this case's message box.
        dialogs_->clear();
        writeFile(path("current.xml"), c.content);
        auto window = start();
        // The box says it in plain words; the log keeps the reason.
        ASSERT_EQ(dialogs_->texts().size(), 1) << c.content.toStdString();
        EXPECT_EQ(dialogs_->texts().front(),
            QStringLiteral("The window layout in \"%1\" cannot be read. The default layout is used.")
                .arg(path("current.xml")));
        const QStringList log = window->eventLogLines();
        EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(), [&](const QString& line) {
            return line.contains(c.message);
        })) << log.join('\n').toStdString();
        // The window shows the design layout and goes on to discover servers.
        EXPECT_TRUE(panel(*window, "pnlEventLog")->isVisible()) << c.content.toStdString();
        EXPECT_TRUE(panel(*window, "pnlSequence")->isVisible());
        // The bounds (1,2,500,400) from a rejected file are not applied, even when only the width
        // attribute was bad.
        EXPECT_NE(bounds(*window), QRect(1, 2, 500, 400));
        window->close();
        // The file is removed so the next case loads only the bytes it plants, not what close()
        // just wrote.
        QFile::remove(path("current.xml"));
    }
}

// The saved application record is rewritten with rectangles off the primary screen or larger than
// it. The frame must come back inside the available area, keeping its size, or become the whole
// area when it is too large.
TEST_F(DockLayout, AWindowRecordedOffTheScreenComesBackWholeOnIt)
{
    start()->close();
    QFile file(path("current.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    // Available geometry leaves out taskbars and docks, so the expected positions are measured
    // against the usable area only.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Where the window's frame lies: at a corner or edge of the screen, or
    // where it was recorded.
    enum class At { BottomRight, TopLeft, Bottom, Whole, Recorded };
    struct Case {
        QRect recorded;
        At at;
    };
    for (const Case& c : {
             // Last closed on a second monitor that is gone.
             Case{QRect(5000, 4000, 700, 600), At::BottomRight},
             Case{QRect(-3000, -2000, 700, 600), At::TopLeft},
             Case{QRect(60, 4000, 700, 600), At::Bottom},
             // Larger than the screen: as large as it.
             Case{QRect(30, 40, 5000, 4000), At::Whole},
             // On the screen: as recorded.
             Case{QRect(40, 50, 700, 600), At::Recorded},
         }) {
        TDockLayoutDocument document = TDockLayoutDocument::parse(saved, path("current.xml"));
        QDomElement application = document.xml.documentElement().firstChildElement(QStringLiteral("application"));
        application.setAttribute(QStringLiteral("left"), c.recorded.left());
        application.setAttribute(QStringLiteral("top"), c.recorded.top());
        application.setAttribute(QStringLiteral("width"), c.recorded.width());
        application.setAttribute(QStringLiteral("height"), c.recorded.height());
        writeFile(path("current.xml"), document.toBytes());
        auto window = start();
        const QRect frame = window->frameGeometry();
        // The record holds the client size, so the expected frame is the recorded size plus these
        // margins. For example, 700x600 with 8x31 margins gives a 708x631 frame.
        const QSize margins = frame.size() - window->size();
        QRect expected(QPoint(), c.recorded.size() + margins);
        switch (c.at) {
        case At::BottomRight: expected.moveBottomRight(screen.bottomRight()); break;
        case At::TopLeft: expected.moveTopLeft(screen.topLeft()); break;
        // Only y is off the screen here, so x stays at the recorded 60 and the frame's bottom edge
        // sits on the screen's bottom.
        case At::Bottom: expected.moveBottomLeft(QPoint(60, screen.bottom())); break;
        // A record larger than the screen gives a frame equal to the whole available area.
        case At::Whole: expected = screen; break;
        case At::Recorded: expected.moveTopLeft(c.recorded.topLeft()); break;
        }
        EXPECT_EQ(frame, expected) << c.recorded.x() << "," << c.recorded.y();
        EXPECT_TRUE(screen.contains(frame));
        EXPECT_TRUE(dialogs_->texts().isEmpty()) << dialogs_->texts().join('\n').toStdString();
    }
}

// Clicking GlowButton10 restores the design layout, so the closed Sequence panel shows again. Once
// default.xml is removed, the same click changes nothing and raises no message.
TEST_F(DockLayout, LoadDefaultViewReturnsToTheDesign)
{
    auto window = start();
    panel(*window, "pnlSequence")->close();
    window->findChild<QToolButton*>(QStringLiteral("GlowButton10"))->click();
    EXPECT_TRUE(panel(*window, "pnlSequence")->isVisible());
    QFile::remove(path("default.xml"));
    panel(*window, "pnlSequence")->close();
    window->findChild<QToolButton*>(QStringLiteral("GlowButton10"))->click();
    EXPECT_TRUE(panel(*window, "pnlSequence")->isHidden());
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

// Ctrl+F4 hides only the panel that holds the focus. With the focus outside every panel, or with
// Shift or Alt added, nothing closes.
TEST_F(DockLayout, CtrlF4ClosesTheActivePanelAndNothingElse)
{
    auto window = start();
    QDockWidget* eventLog = panel(*window, "pnlEventLog");
    auto* log = window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    window->activateWindow();
    // Focus checks need an active window, so the test waits for activation rather than racing the
    // window manager.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->findChild<QComboBox*>(QStringLiteral("cbStyle"))->setFocus();
    window->FormKeyDown(Qt::Key_F4, Qt::ControlModifier); // no panel holds the focus
    for (QDockWidget* dock : window->dockPanels())
        EXPECT_EQ(dock->isHidden(), dock->objectName() == "pnlSchedules" || dock->objectName() == "pnlIntrumentTest");

    log->setFocus();
    // keyClick delivers the key through the focused memo, and the Shift modifier must keep it from
    // counting as Ctrl+F4.
    QTest::keyClick(log, Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier);
    window->FormKeyDown(Qt::Key_F4, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(eventLog->isVisible());
    // Plain Ctrl+F4 from the memo inside Event Log hides that panel, while the other panels, such
    // as Recent History, stay shown.
    QTest::keyClick(log, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(eventLog->isHidden());
    EXPECT_TRUE(panel(*window, "pnlRecentHistory")->isVisible());
}

// The view menu has one item per panel, with its caption and image, and triggering an item shows
// its panel whether it was closed or collapsed.
TEST_F(DockLayout, TheViewMenuBringsBackEveryPanel)
{
    auto window = start();
    auto* menu = window->findChild<QMenu*>(QStringLiteral("PopupPanelMenu"));
    QStringList captions;
    for (const QAction* item : menu->actions())
        captions << item->text();
    EXPECT_EQ(captions,
        (QStringList{"Current Alarms", "Event Log", "Instrument Test", "Recent History", "Result Trends", "Schedules",
            "Instrument Sequence"}));
    // Each item carries its panel's image.
    const QList<QPixmap> images = panelImages();
    // Item i is compared with PanelTable()[i], so the menu order must match the table order.
    // images.value returns an empty pixmap for an index out of range.
    for (int i = 0; i < menu->actions().size(); ++i) {
        // Both images are converted to ARGB32 so a difference in pixel format alone does not fail
        // the comparison.
        const QImage shown = menu->actions()[i]->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, images.value(PanelTable()[i].imageIndex).toImage().convertToFormat(QImage::Format_ARGB32))
            << captions[i].toStdString();
    }
    QDockWidget* trends = panel(*window, "pnlResultTrends");
    trends->close();
    // Going by the captions above, index 4 is Result Trends and index 5 is Schedules.
    menu->actions()[4]->trigger();
    EXPECT_TRUE(trends->isVisible());
    menu->actions()[5]->trigger();
    EXPECT_TRUE(panel(*window, "pnlSchedules")->isVisible());
}

// The tabbed-document and hide items are disabled for a panel inside a tab page and for null, and
// enabled for a free panel. Tabbing puts the panel beside Sequence.
TEST_F(DockLayout, TheHeaderMenuActsOnlyOnPanelsOutsideTabPages)
{
    auto window = start();
    TPanelMenus* menus = window->panelMenus();
    QDockWidget* schedules = panel(*window, "pnlSchedules");
    QDockWidget* eventLog = panel(*window, "pnlEventLog");
    QDockWidget* sequence = panel(*window, "pnlSequence");

    // Event Log already sits in the bottom zone's tabs, so both items are off.
    menus->PopupMenu1Popup(eventLog); // a tab of the bottom zone
    EXPECT_FALSE(menus->tabbedDocumentItem()->isEnabled());
    EXPECT_FALSE(menus->hideItem()->isEnabled());
    // A null panel is accepted and leaves the tab item disabled.
    menus->PopupMenu1Popup(nullptr);
    EXPECT_FALSE(menus->tabbedDocumentItem()->isEnabled());

    schedules->show();
    menus->PopupMenu1Popup(schedules);
    ASSERT_TRUE(menus->tabbedDocumentItem()->isEnabled());
    EXPECT_TRUE(menus->hideItem()->isEnabled());
    menus->tabbedDocumentItem()->trigger();
    EXPECT_TRUE(window->tabifiedDockWidgets(sequence).contains(schedules));
    EXPECT_TRUE(schedules->isVisible());
    // After tabbing, Schedules is itself in a tab page, so the item turns off.
    menus->PopupMenu1Popup(schedules);
    EXPECT_FALSE(menus->tabbedDocumentItem()->isEnabled());

    QDockWidget* test = panel(*window, "pnlIntrumentTest");
    test->show();
    menus->PopupMenu1Popup(test);
    menus->hideItem()->trigger();
    EXPECT_TRUE(test->isHidden());
    // "Current Alarms" has no header menu.
    EXPECT_EQ(panel(*window, "pnlAlarms")->contextMenuPolicy(), Qt::DefaultContextMenu);
    EXPECT_EQ(eventLog->contextMenuPolicy(), Qt::CustomContextMenu);
}

// The list holds 25 names with none selected, and the site starts on VS2012. A ready-made style
// sets the application palette and stylesheet and moves the site to VCLStyle. A site style sets
// the window stylesheet, empties the application stylesheet and resets the active style to
// Windows.
TEST_F(DockLayout, TheStyleListAndApplyStyle)
{
    auto window = start();
    auto* list = window->findChild<QComboBox*>(QStringLiteral("cbStyle"));
    ASSERT_EQ(list->count(), 25);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Windows"));
    EXPECT_EQ(list->itemText(6), QStringLiteral("Carbon"));
    EXPECT_EQ(list->itemText(15), QStringLiteral("Ruby Graphite"));
    EXPECT_EQ(list->itemText(19), QStringLiteral("Turquoise Gray"));
    EXPECT_EQ(list->itemText(20), QStringLiteral("VS2005"));
    EXPECT_EQ(list->itemText(24), QStringLiteral("VS2012Dark"));
    EXPECT_EQ(window->site()->StyleName(), QStringLiteral("VS2012"));

    window->ApplyStyle(QStringLiteral("Carbon"));
    EXPECT_EQ(window->styleManager().ActiveStyleName(), QStringLiteral("Carbon"));
    EXPECT_EQ(window->site()->StyleName(), QStringLiteral("VCLStyle"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#3b3b3b")));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#3b3b3b")));
    EXPECT_TRUE(window->styleSheet().isEmpty());

    list->setCurrentText(QStringLiteral("VS2012Dark"));
    // setCurrentText does not emit textActivated, which Qt emits only when the user picks an item,
    // so the test emits it to run the handler.
    emit list->textActivated(list->currentText());
    EXPECT_EQ(window->styleManager().ActiveStyleName(), QStringLiteral("Windows"));
    EXPECT_EQ(window->site()->StyleName(), QStringLiteral("VS2012Dark"));
    EXPECT_TRUE(window->styleSheet().contains(QStringLiteral("#2d2d30")));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());

    // An unknown name raises one message, moves the site to VCLStyle and leaves the active style
    // on Windows.
    window->ApplyStyle(QStringLiteral("No Such Look"));
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("Style \"No Such Look\" not found")});
    EXPECT_EQ(window->site()->StyleName(), QStringLiteral("VCLStyle"));
    EXPECT_EQ(window->styleManager().ActiveStyleName(), QStringLiteral("Windows"));
}

TEST_F(DockLayout, EveryReadyMadeStyleIsAWholeLook)
{
    auto window = start();
    const QStringList names = window->styleManager().StyleNames();
    // mid(1) skips the first name, which the list test above shows is "Windows".
    for (const QString& name : names.mid(1)) {
        const auto style = window->styleManager().ReadyStyle(name);
        ASSERT_TRUE(style) << name.toStdString();
        // No '@' may remain in a finished stylesheet.
        EXPECT_FALSE(style->styleSheet.contains(QLatin1Char('@'))) << name.toStdString();
        EXPECT_NE(style->palette.color(QPalette::Window), style->palette.color(QPalette::WindowText));
    }
    EXPECT_LT(
        window->styleManager().ReadyStyle(QStringLiteral("Carbon"))->palette.color(QPalette::Window).lightness(), 100);
    const QColor ruby
        = window->styleManager().ReadyStyle(QStringLiteral("Ruby Graphite"))->palette.color(QPalette::Highlight);
    // The highlight's red must be more than twice its green. For example, (180,40,60) passes and
    // (180,100,60) fails.
    EXPECT_GT(ruby.red(), 2 * ruby.green());
    // The application palette and stylesheet are shared by the whole process, so the plain style
    // is restored before later tests run.
    window->ApplyStyle(QStringLiteral("Windows"));
}

// A site font reaches every panel and the memo, while a label with a font of its own keeps it. The
// scroll button toggles the site's ScrollDocTabs, and every direct-child tab bar's scroll buttons
// follow it.
TEST_F(DockLayout, FontAndTabScrolling)
{
    auto window = start();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    window->site()->setFont(font);
    for (QDockWidget* dock : window->dockPanels())
        EXPECT_EQ(dock->font().pixelSize(), 15);
    EXPECT_EQ(window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->font().pixelSize(), 15);
    // A control with a font of its own keeps it.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text() == QLatin1String("Calibration Schedule")) {
            EXPECT_TRUE(label->font().bold() && label->font().pixelSize() == 11);
        }
    }

    const bool before = window->site()->ScrollDocTabs();
    window->findChild<QToolButton*>(QStringLiteral("btnScrollDocTabs"))->click();
    EXPECT_NE(window->site()->ScrollDocTabs(), before);
    // FindDirectChildrenOnly limits the check to the window's own tab bars and skips any nested
    // deeper inside the panels.
    const QList<QTabBar*> tabs = window->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(tabs.isEmpty());
    for (const QTabBar* bar : tabs)
        EXPECT_EQ(bar->usesScrollButtons(), !before);
}

// The main window's dock site, layout files, panel menus, styles and about
// box.
#include "d_MainFormUnit.h"

#include "About.h"
#include "DockSite.h"
#include "PanelMenus.h"

#include "core/Exception.h"
#include "ui/DefaultHandler.h"
#include "ui/DialogService.h"

#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFontDialog>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

namespace {

// Both file names are joined to layoutFolder(): the layout saved at close and the design layout.
const QString CurrentLayout = QStringLiteral("current.xml");
const QString DefaultLayout = QStringLiteral("default.xml");

} // namespace

// Ctrl+F4 goes through FormKeyDown, which closes the dock site's active panel.
void TfrmMain::createDockCommands()
{
    auto* closePanel = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    closePanel->setObjectName(QStringLiteral("closePanelShortcut"));
    connect(closePanel, &QShortcut::activated, this,
        [this] { platform::runGuarded([this] { FormKeyDown(Qt::Key_F4, Qt::ControlModifier); }); });

    // Turns a member handler into a slot that calls it inside platform::runGuarded, as every other
    // click handler of the window is called.
    auto guarded = [this](void (TfrmMain::*handler)()) {
        return [this, handler] { platform::runGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(btnFont, &QToolButton::clicked, this, guarded(&TfrmMain::btnFontClick));
    connect(loadDefaultViewButton, &QToolButton::clicked, this, guarded(&TfrmMain::GlowButton10Click));
    connect(btnScrollDocTabs, &QToolButton::clicked, this, guarded(&TfrmMain::btnScrollDocTabsClick));
    connect(btnAbout, &QToolButton::clicked, this, guarded(&TfrmMain::btnAboutClick));
    connect(cbStyle, &QComboBox::textActivated, this, guarded(&TfrmMain::cbStyleChange));
}

// An empty LayoutFolder setting means the process's current directory; the trailing slash lets the
// file names be appended directly.
QString TfrmMain::layoutFolder() const
{
    QString folder = settings_.LayoutFolder.isEmpty() ? QDir::currentPath() : settings_.LayoutFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The saved layout wins when it exists and loads. When it is absent or throws platform::Exception,
// the design layout is applied instead.
void TfrmMain::loadLayoutAtFirstShow()
{
    const QString current = layoutFolder() + CurrentLayout;
    const QString design = layoutFolder() + DefaultLayout;
    if (QFileInfo::exists(current)) {
        try {
            Site->LoadFromFile(current);
            return;
        } catch (const platform::Exception& failure) {
            // A damaged layout file is the file's fault: the window starts in
            // the default layout, and the next close writes a sound file.
            Log(failure.message());
            platform::DialogService::current().warning(
                QStringLiteral("The window layout in \"%1\" cannot be read. The default layout is used.")
                    .arg(QDir::toNativeSeparators(current)));
        }
    }
    Site->ApplyDesignLayout();
    // The design layout is written only when its file is absent, so an existing file is never
    // overwritten and Load Default View has a file to read.
    if (!QFileInfo::exists(design))
        Site->SaveToFile(design);
}

void TfrmMain::saveLayoutAtClose() { Site->SaveToFile(layoutFolder() + CurrentLayout); }

// Load Default View does nothing when the design layout file is missing.
void TfrmMain::GlowButton10Click()
{
    const QString design = layoutFolder() + DefaultLayout;
    if (QFileInfo::exists(design))
        Site->LoadFromFile(design);
}

// Only Shift, Alt and Control are compared, so Ctrl+F4 closes a panel, while Ctrl+Shift+F4 does
// not.
void TfrmMain::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const Qt::KeyboardModifiers held = shift & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    if (key == Qt::Key_F4 && held == Qt::ControlModifier)
        Site->CloseActivePanel();
}

void TfrmMain::btnFontClick()
{
    bool chosen = false;
    // chosen stays false when the dialog is cancelled, and the site's font is then left as it was.
    const QFont font = QFontDialog::getFont(&chosen, Site->font(), this);
    if (chosen)
        Site->setFont(font);
}

void TfrmMain::btnScrollDocTabsClick() { Site->setScrollDocTabs(!Site->ScrollDocTabs()); }

void TfrmMain::FillStyleList()
{
    cbStyle->clear();
    cbStyle->addItems(styles_.StyleNames());
    cbStyle->addItems(DockStyleNames());
    // No entry is selected, so the list shows no style as chosen until the user picks one.
    cbStyle->setCurrentIndex(-1);
}

// Any '&' is taken out of the shown text before the name is matched.
void TfrmMain::cbStyleChange() { ApplyStyle(cbStyle->currentText().remove(QLatin1Char('&'))); }

void TfrmMain::ApplyStyle(const QString& Name)
{
    // A name holding "VS" (case-sensitive) is a dock site style: the application style returns to
    // the system style. Any other name sets the site to "VCLStyle" and is tried as an application
    // style.
    if (Name.contains(QLatin1String("VS"), Qt::CaseSensitive)) {
        styles_.TrySetStyle(TStyleManager::SystemStyle);
        Site->setStyleName(Name);
    } else {
        Site->setStyleName(QStringLiteral("VCLStyle"));
        styles_.TrySetStyle(Name);
    }
    FollowCurrentLook(this);
}

void TfrmMain::btnAboutClick() { ShowAboutBox(this); }

#pragma once

#include "ClientTestSupport.h"
#include "InstrumentGrid.h"
#include "StatusBarPro.h"
#include "d_MainFormUnit.h"

#include "ui/DialogService.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

// One client window in a folder of its own.
class ClientWindowDriver {
public:
    ClientWindowDriver(int slot, const std::function<void(TClientSettings&)>& adjust = {})
    {
        TClientSettings settings = clientSettingsForTest(folder_.path(), slot);
        if (adjust)
            adjust(settings);
        window_ = std::make_unique<TfrmMain>(settings);
    }

    TfrmMain& window() { return *window_; }
    QComboBox* serverList() { return window_->findChild<QComboBox*>(QStringLiteral("cbxServerTarget")); }
    QToolButton* button(const char* name) { return window_->findChild<QToolButton*>(QString::fromLatin1(name)); }
    TStatusBarPro* statusBar() { return window_->findChild<TStatusBarPro*>(QStringLiteral("StatusBarPro1")); }
    QString panelText(int index) { return statusBar()->panel(index).Text; }
    TInstrumentGrid* grid(const char* name) { return window_->findChild<TInstrumentGrid*>(QString::fromLatin1(name)); }

    QStringList listedServers()
    {
        QStringList texts;
        for (int i = 0; i < serverList()->count(); ++i)
            texts << serverList()->itemText(i);
        return texts;
    }
    bool logHas(const QString& line) { return window_->eventLogLines().contains(line); }

    // Shows the window and waits for discovery to list `count` servers.
    bool showAndWaitForServers(int count = 1)
    {
        window_->show();
        return QTest::qWaitFor([&] { return serverList()->count() >= count; }, 10000);
    }
    bool connectTo(int index)
    {
        serverList()->setCurrentIndex(index);
        button("btConnect")->click();
        return QTest::qWaitFor([&] { return panelText(0) == QLatin1String("Online"); }, 20000);
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<TfrmMain> window_;
};

bool dialogShown(platform::ScriptedDialogService& dialogs, platform::DialogKind kind, const QString& text);

inline const QString Rejected = QStringLiteral("Server Connection Rejected\n\rMaximum clients connection reached");
inline const QString ResetWarning =
    QStringLiteral("The connection has been reset by the server\rPlease try connecting again");

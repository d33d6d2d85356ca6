#pragma once

#include "ClientTestSupport.h"
#include "InstrumentGrid.h"
#include "d_MainFormUnit.h"
#include "tables/TableText.h"

#include "ui/DialogService.h"

#include <QDockWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

// A main window that meets no server, with its settings in a folder of its
// own and its dialogs scripted, and tables loaded into its grids.
class OpenWindowFixture : public ::testing::Test {
protected:
    // Each window takes ports of its own, counted from `firstSlot`.
    void openWindow(int firstSlot, std::initializer_list<std::pair<const char*, QString>> tables)
    {
        window_ = std::make_unique<TfrmMain>(nextWindowSettings(folder_.path(), firstSlot));
        for (const auto& [name, text] : tables)
            LoadGridFromText(grid(name), text);
        window_->show();
    }

    TInstrumentGrid* grid(const char* name) { return window_->findChild<TInstrumentGrid*>(QString::fromLatin1(name)); }
    QDockWidget* panel(const char* name) { return window_->findChild<QDockWidget*>(QString::fromLatin1(name)); }

    QTemporaryDir folder_;
    platform::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TfrmMain> window_;
};

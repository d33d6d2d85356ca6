/*
 * Declares the Schedules panel: two grids, which become child widgets of the panel, and two
 * TEditableTable objects that drive their edit cycles. The click handlers are public, and each
 * cycle can be read through its accessor.
 */
#pragma once

#include "InstrumentGrid.h"
#include "panels/EditableTable.h"
#include "panels/Panel.h"

#include <memory>

// "Schedules": the calibration and the maintenance schedule, each under the
// bar of its edit cycle.
class TSchedulesPanel : public TPanel {
    Q_OBJECT
public:
    explicit TSchedulesPanel(const TPanelContext& context);
    ~TSchedulesPanel() override;

    bool showTable(const QString& name, const QString& text) override;
    void clearInstrumentViews() override;
    void setOnline(bool online) override;

    const TGridEditCycle& scheduledCalEdit() const { return scheduledCal_->cycle(); }
    const TGridEditCycle& scheduledMaintEdit() const { return scheduledMaint_->cycle(); }

    void btnEditCalSchClick();
    void btnApplyEditCSClick();
    void btnUndoEditCSClick();
    void btnEditMaintSchClick();
    void btnApplyEditMSClick();
    void btnUndoEditMSClick();

private:
    void SendGrid(TInstrumentGrid* grid, const QString& name);

    TInstrumentGrid* sgScheduledCal;
    TInstrumentGrid* sgScheduledMaint;
    // Members are destroyed before the QWidget base deletes its children, so the edit tables and
    // their views go while the grids still exist.
    std::unique_ptr<TEditableTable> scheduledCal_;
    std::unique_ptr<TEditableTable> scheduledMaint_;
};

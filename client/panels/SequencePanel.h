/*
 * Declares the Instrument Sequence panel: its grid, the editable table that owns its edit cycle,
 * the public click handlers and the cell colour hook.
 */
#pragma once

#include "InstrumentGrid.h"
#include "panels/EditableTable.h"
#include "panels/Panel.h"

#include <memory>

// "Instrument Sequence", the document: the sequence under the bar of its
// edit cycle.
class TSequencePanel : public TPanel {
    Q_OBJECT
public:
    explicit TSequencePanel(const TPanelContext& context);
    ~TSequencePanel() override;

    bool showTable(const QString& name, const QString& text) override;
    void clearInstrumentViews() override;
    void setOnline(bool online) override;

    const TGridEditCycle& sequenceEdit() const { return sequence_->cycle(); }

    void btnEditSequenceClick();
    void btnApplyEditSQClick();
    void btnUndoEditSQClick();
    void sgSequenceGetCellColor(int row, int col, platform::TCellDrawStyle& style) const;

private:
    TInstrumentGrid* sgSequence;
    // Must stay after sgSequence: the constructor builds it from that grid, and members are
    // initialised in declaration order.
    std::unique_ptr<TEditableTable> sequence_;
};

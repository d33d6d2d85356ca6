/*
 * Builds the Instrument Sequence panel: one grid under the bar of its TEditableTable, with the
 * cells of columns 5 and 9 drawn bold and blue. The received sequence resource goes through the
 * edit table. Apply sends back only the edit column, under the separate resource name
 * SentSequence.
 */
#include "panels/SequencePanel.h"

#include "ResourceNames.h"
#include "session/ClientSession.h"
#include "tables/TableText.h"

#include "ui/Contrast.h"
#include "ui/DefaultHandler.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int SequenceEditColumn = 2;

} // namespace

TSequencePanel::TSequencePanel(const TPanelContext& context)
    : TPanel(context)
    // The grid joins the panel below its bar.
    , sgSequence(createInstrumentGrid({"sgSequence", 16, 1, 131, {28}, 7, "MS Sans Serif"}, nullptr))
    , sequence_(std::make_unique<TEditableTable>(sgSequence, SequenceEditColumn, this->context()))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An empty caption means this bar has buttons but no title label.
    column->addWidget(sequence_->createBar({QString(), QStringLiteral("Instrument Sequence"),
        QStringLiteral("btnEditSequence"), QStringLiteral("btnApplyEditSQ"), QStringLiteral("btnUndoEditSQ")}));
    column->addWidget(sgSequence, 1);
    sgSequence->OnGetCellColor
        = [this](int row, int col, platform::TCellDrawStyle& style) { sgSequenceGetCellColor(row, col, style); };

    auto click = [this](QToolButton* button, void (TSequencePanel::*handler)()) {
        connect(button, &QToolButton::clicked, this,
            [this, handler] { platform::runGuarded([this, handler] { (this->*handler)(); }); });
    };
    click(sequence_->editButton(), &TSequencePanel::btnEditSequenceClick);
    click(sequence_->applyButton(), &TSequencePanel::btnApplyEditSQClick);
    click(sequence_->undoButton(), &TSequencePanel::btnUndoEditSQClick);
}

TSequencePanel::~TSequencePanel() = default;

bool TSequencePanel::showTable(const QString& name, const QString& text)
{
    if (name != rn::ReceivedSequence)
        return false;
    sequence_->TableArrived(name, text);
    return true;
}

void TSequencePanel::clearInstrumentViews() { sequence_->Clear(); }

void TSequencePanel::setOnline(bool online) { sequence_->setOnline(online); }

void TSequencePanel::btnEditSequenceClick() { sequence_->Edit(); }

void TSequencePanel::btnApplyEditSQClick()
{
    sequence_->Apply([this] {
        // Only column 2, the edit column, is sent, and it goes under SentSequence rather than the
        // ReceivedSequence name it arrived under.
        context().session->SendStream(rn::SentSequence, SaveGridColToStream(sgSequence, SequenceEditColumn));
    });
}

void TSequencePanel::btnUndoEditSQClick() { sequence_->Undo(); }

void TSequencePanel::sgSequenceGetCellColor(int row, int col, platform::TCellDrawStyle& style) const
{
    // Row 0 keeps the default style; in every other row, columns 5 and 9 are bold.
    if (row > 0 && (col == 5 || col == 9)) {
        style.font.setBold(true);
        // Blue, made lighter where a dark look would swallow it.
        style.fontColor = platform::legibleOn(Qt::blue, style.background);
    }
}

/*
 * Builds the modal print setup dialog: a title field, seven check boxes, a three-way Borders
 * choice and a Print font button, with OK and Cancel. LoadOptions copies a TPrintOptions into
 * these controls and StoreOptions copies them back. Execute runs the whole round trip on a
 * stack-made dialog, so the options change only when the user presses OK. The font name is held in
 * fontName between those calls and can be changed only through the font dialog.
 */
#include "UnitPrintSetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace tabrix {

TfrmPrintSetup::TfrmPrintSetup(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("frmPrintSetup"));
    setModal(true);
    auto* group = new QGroupBox(QStringLiteral("Printing"), this);
    auto* grid = new QGridLayout(group);
    edtTitel = new QLineEdit(group);
    grid->addWidget(new QLabel(QStringLiteral("Title :"), group), 0, 0);
    grid->addWidget(edtTitel, 0, 1, 1, 2);
    auto box = [&](const char* caption, int row, int col) {
        auto* check = new QCheckBox(QString::fromLatin1(caption), group);
        grid->addWidget(check, row, col);
        return check;
    };
    CheckBox1 = box("Print date", 1, 0);
    CheckBox2 = box("Print time", 1, 1);
    CheckBox3 = box("Print page numbers", 2, 0);
    CheckBox4 = box("Print borders", 2, 1);
    CheckBox5 = box("Fit to page", 3, 0);
    CheckBox6 = box("Print centered", 3, 1);
    CheckBox7 = box("Auto size", 4, 0);

    auto* borders = new QGroupBox(QStringLiteral("Borders"), group);
    auto* bordersLayout = new QHBoxLayout(borders);
    // Button ids 0, 1 and 2 follow the order All, Horz., Vert. LoadOptions takes BorderIndex as
    // the id to check, and StoreOptions writes checkedId back.
    RadioGroup1 = new QButtonGroup(this);
    const char* items[] = {"All", "Horz.", "Vert."};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(items[i]), borders);
        RadioGroup1->addButton(radio, i);
        bordersLayout->addWidget(radio);
    }
    grid->addWidget(borders, 5, 0, 1, 3);
    Button8 = new QPushButton(QStringLiteral("Print font"), group);
    grid->addWidget(Button8, 4, 1);
    connect(Button8, &QPushButton::clicked, this, &TfrmPrintSetup::Button8Click);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // With a fixed size constraint, the dialog takes its layout's size hint. So when fitTitleBox
    // widens the title field, the whole dialog grows with it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmPrintSetup::LoadOptions(const TPrintOptions& options)
{
    edtTitel->setText(options.myowntitle);
    // Must follow setText, because the width is measured from the text now in the field.
    fitTitleBox();
    CheckBox1->setChecked(options.PrintDate);
    CheckBox2->setChecked(options.PrintTime);
    CheckBox3->setChecked(options.PrintPageNum);
    CheckBox4->setChecked(options.PrintBorders);
    CheckBox5->setChecked(options.FitToPage);
    CheckBox6->setChecked(options.PrintCentered);
    CheckBox7->setChecked(options.Autosize);
    // A BorderIndex outside 0..2 finds no button, so nothing is checked; StoreOptions would then
    // store -1.
    if (QAbstractButton* radio = RadioGroup1->button(options.BorderIndex))
        radio->setChecked(true);
    // Kept until StoreOptions; Button8Click may replace it in between.
    fontName = options.FontStr;
}

void TfrmPrintSetup::StoreOptions(TPrintOptions& options) const
{
    options.myowntitle = edtTitel->text();
    options.PrintDate = CheckBox1->isChecked();
    options.PrintTime = CheckBox2->isChecked();
    options.PrintPageNum = CheckBox3->isChecked();
    options.PrintBorders = CheckBox4->isChecked();
    options.FitToPage = CheckBox5->isChecked();
    options.PrintCentered = CheckBox6->isChecked();
    options.Autosize = CheckBox7->isChecked();
    options.BorderIndex = RadioGroup1->checkedId();
    options.FontStr = fontName;
}

void TfrmPrintSetup::fitTitleBox()
{
    // Wide enough for the whole title, up to half the screen; the dialog,
    // of fixed size, grows with it.
    QStyleOptionFrame frame;
    frame.initFrom(edtTitel);
    // A frameless edit gets a line width of 0, so sizeFromContents adds no frame for it.
    frame.lineWidth = edtTitel->hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edtTitel) : 0;
    const QMargins margins = edtTitel->textMargins() + edtTitel->contentsMargins();
    // The line edit keeps 2 pixels on either side of its text and room for
    // the cursor; a little more leaves the text some air.
    const int text = edtTitel->fontMetrics().horizontalAdvance(edtTitel->text()) + margins.left() + margins.right()
        + 2 * 2 + 1 + edtTitel->fontMetrics().averageCharWidth();
    // The style adds its own frame and padding around the measured text width.
    const QSize wanted
        = style()->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(text, edtTitel->sizeHint().height()), edtTitel);
    const QScreen* screen = edtTitel->screen();
    // Caps the field at half the available screen width, for example 960 on a 1920-pixel screen,
    // or 800 when there is no screen.
    const int limit = screen ? screen->availableGeometry().width() / 2 : 800;
    // The field is never narrower than its usual size hint, even for an empty title.
    edtTitel->setMinimumWidth(qMin(limit, qMax(edtTitel->sizeHint().width(), wanted.width())));
}

void TfrmPrintSetup::Button8Click()
{
    bool ok = false;
    // The dialog starts from a font built from the stored name. Only the family is kept, so any
    // size or style picked is dropped.
    const QFont chosen = QFontDialog::getFont(&ok, QFont(fontName), this);
    if (ok)
        fontName = chosen.family();
}

void TfrmPrintSetup::Execute(QWidget* parent, TPrintOptions& options)
{
    // The dialog lives on the stack. On Cancel, StoreOptions is skipped and the caller's options
    // stay unchanged.
    TfrmPrintSetup dialog(parent);
    dialog.LoadOptions(options);
    if (dialog.exec() == QDialog::Accepted)
        dialog.StoreOptions(options);
}

} // namespace tabrix

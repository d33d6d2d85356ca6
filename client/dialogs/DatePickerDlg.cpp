/*
 * Lets the user pick a report period that ends on a given day, and a report format. The date edits
 * are read-only and follow the period choice, which PeriodDates turns into From and To dates. Both
 * dates start at today, which matches the first period that begins checked. The caller reads
 * period() and formatExtension() after the dialog closes, and tests can drive the radio items
 * through selectPeriod and selectFormat.
 */
#include "DatePickerDlg.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A titled group of radio items in `columns` columns, the first selected.
QGroupBox* radioGroup(const QString& title, const QStringList& items, int columns, QButtonGroup* group)
{
    // Each button's id is its index, and it goes on row i / columns, column i % columns. For
    // example, the three periods in three columns fill row 0, columns 0 to 2. The items must not
    // be empty, because button 0 is checked afterwards.
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i]);
        group->addButton(button, i);
        grid->addWidget(button, i / columns, i % columns);
    }
    group->button(0)->setChecked(true);
    return box;
}

QLabel* boldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TfrmDatePicker::TfrmDatePicker(QWidget* parent, QDate today)
    : QDialog(parent)
    , today_(today)
{
    setObjectName(QStringLiteral("frmDatePicker"));
    setWindowTitle(QStringLiteral("Report Dates Picker"));
    QFont dialogFont(QStringLiteral("Segoe UI"));
    dialogFont.setPixelSize(12);
    setFont(dialogFont);

    rgDataPeriod = new QButtonGroup(this);
    rgReportFormat = new QButtonGroup(this);
    dtpFrom = new QDateEdit;
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new QDateEdit;
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    // The dates follow the period alone.
    dtpFrom->setEnabled(false);
    dtpTo->setEnabled(false);

    auto* column = new QVBoxLayout(this);
    QGroupBox* period = radioGroup(QStringLiteral("Select Data Period"),
        {QStringLiteral("Today's"), QStringLiteral("2 Days"), QStringLiteral("7 Days")}, 3, rgDataPeriod);
    period->setObjectName(QStringLiteral("rgDataPeriod"));
    column->addWidget(period);
    auto* dates = new QGridLayout;
    dates->addWidget(boldLabel(QStringLiteral("From")), 0, 0);
    dates->addWidget(boldLabel(QStringLiteral("To")), 0, 1);
    dates->addWidget(dtpFrom, 1, 0);
    dates->addWidget(dtpTo, 1, 1);
    column->addLayout(dates);
    QGroupBox* format
        = radioGroup(QStringLiteral("Format"), {QStringLiteral("DAT"), QStringLiteral("DDE")}, 2, rgReportFormat);
    format->setObjectName(QStringLiteral("rgReportFormat"));
    column->addWidget(format);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // Only a click recomputes the dates; the initial checked item sets none, so FormCreate fills
    // in today.
    connect(rgDataPeriod, &QButtonGroup::idClicked, this, [this] { rgDataPeriodClick(); });
    setFixedSize(314, 238);
    // Both dates start at today, to match "Today's", which radioGroup checked.
    FormCreate();
}

void TfrmDatePicker::FormCreate()
{
    dtpFrom->setDate(today_);
    dtpTo->setDate(today_);
}

void TfrmDatePicker::rgDataPeriodClick()
{
    // The button id is cast straight to TDataPeriod, so the order of the period items must match
    // that type's values.
    const TReportPeriod dates = PeriodDates(TDataPeriod(rgDataPeriod->checkedId()), today_);
    dtpTo->setDate(dates.To);
    dtpFrom->setDate(dates.From);
}

// click() emits idClicked, so a chosen period recomputes the dates just as a user click would. The
// period must name an existing button.
void TfrmDatePicker::selectPeriod(TDataPeriod period) { rgDataPeriod->button(int(period))->click(); }

void TfrmDatePicker::selectFormat(int index) { rgReportFormat->button(index)->click(); }

TReportPeriod TfrmDatePicker::period() const { return {dtpFrom->date(), dtpTo->date()}; }

// A format is always checked, since the first one starts checked, so "DAT" gives "dat".
QString TfrmDatePicker::formatExtension() const { return rgReportFormat->checkedButton()->text().toLower(); }

#pragma once

#include "ReportNaming.h"

#include <QDate>
#include <QDialog>

class QButtonGroup;
class QDateEdit;

// The report-dates dialog: a period that ends today and a report format.
class TfrmDatePicker : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatePicker(QWidget* parent = nullptr, QDate today = QDate::currentDate());

    TReportPeriod period() const;
    // "dat" or "dde", the chosen format in lower case.
    QString formatExtension() const;

    // The radio items, for the program and its tests.
    void selectPeriod(TDataPeriod period);
    void selectFormat(int index);

private:
    void FormCreate();
    void rgDataPeriodClick();

    QDate today_;
    QButtonGroup* rgDataPeriod = nullptr;
    QButtonGroup* rgReportFormat = nullptr;
    QDateEdit* dtpFrom = nullptr;
    QDateEdit* dtpTo = nullptr;
};

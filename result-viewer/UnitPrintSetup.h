#pragma once

#include "PrintOptions.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tabrix {

// The print setup dialog: edits a copy of the print options.
class TfrmPrintSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintSetup(QWidget* parent = nullptr);

    // Fills every control from the options.
    void LoadOptions(const TPrintOptions& options);
    // Writes every field back from the controls.
    void StoreOptions(TPrintOptions& options) const;

    // Shows the dialog modally; only OK writes the options back.
    static void Execute(QWidget* parent, TPrintOptions& options);

    QLineEdit* edtTitel = nullptr;
    QCheckBox* CheckBox1 = nullptr;      // Print date
    QCheckBox* CheckBox2 = nullptr;      // Print time
    QCheckBox* CheckBox3 = nullptr;      // Print page numbers
    QCheckBox* CheckBox4 = nullptr;      // Print borders
    QCheckBox* CheckBox5 = nullptr;      // Fit to page
    QCheckBox* CheckBox6 = nullptr;      // Print centered
    QCheckBox* CheckBox7 = nullptr;      // Auto size
    QButtonGroup* RadioGroup1 = nullptr; // Borders: All, Horz., Vert.
    QPushButton* Button8 = nullptr;      // Print font
    QString fontName;                    // the font dialog's font name

private:
    void Button8Click();
    void fitTitleBox();
};

} // namespace tabrix

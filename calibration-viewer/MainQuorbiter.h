#pragma once

#include "CalibrationViewer.h"
#include "core/FormatSettings.h"

#include <QWidget>

#include <functional>
#include <memory>

class QChartView;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;
class QTableWidget;

namespace quorbit {

class CalibrationChartView;

// The calibration viewer's main window: it passes the user's actions to the
// `CalibrationViewer` and shows what that leaves in its display.
class TfrmQuorbiter : public QWidget {
    Q_OBJECT
public:
    // `arguments` without the program name; `programFolder` is where the
    // default library is looked for.
    TfrmQuorbiter(const QStringList& arguments, const QString& programFolder,
        platform::FormatSettings settings = platform::FormatSettings::system(), QWidget* parent = nullptr);
    ~TfrmQuorbiter() override;

    const CalibrationViewer& viewer() const { return viewer_; }

    // Controls, by their design names.
    QPushButton* btnCalPrint;
    QLabel* Label1;
    QComboBox* cbxCalLibrary;
    QFrame* PanelCalHistory;
    QLabel* Label4;
    QLabel* lblPassed;
    QLabel* lblCalIndex;
    QComboBox* cbxFitType;
    QLabel* Label2;
    QComboBox* cbxMeasureMode;
    QLineEdit* edtCalibrationSlope;
    QLineEdit* edtCalibrationYIntercept;
    QLineEdit* edtCalibrationCC;
    QLabel* Label8;
    QLineEdit* edtReslopePC;
    QComboBox* cbxCalUnit;
    QPushButton* btnIgnorePnt;
    QPushButton* btnRestorePnt;
    QPushButton* btnDeletePnt;
    QChartView* ChartCalHistory;
    QTableWidget* StringGridCalibration0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void FormShow();
    void cbxCalLibraryChange(int index);
    void cbxCalUnitChange(int index);
    void cbxMeasureModeChange(int index);
    void cbxFitTypeChange(int index);
    void StringGridCalibration0SelectCell(int column, int row);
    void btnIgnorePntClick(QObject* sender);
    void btnCalPrintClick();

    // Runs a handler under the default failure handler (and the hourglass
    // when `busy`), then shows the display as the handler left it.
    void handle(const std::function<void()>& handler, bool busy = false);
    void showDisplay();
    void showGrid();
    // Widens the value boxes to their texts; the chart gives way.
    void layoutValueBoxes();
    void showChoice(QComboBox* box, const ChoiceBox& choice);

    CalibrationViewer viewer_;
    std::unique_ptr<CalibrationChartView> chart_;
    quint64 shownChartRevision_ = ~quint64(0);
    quint64 shownHistoryRevision_ = ~quint64(0);
    QStringListModel* historyModel_ = nullptr; // the history box's entries
    bool shown_ = false;
    bool showingDisplay_ = false;
};

} // namespace quorbit

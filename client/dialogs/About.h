#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class TVerInfoRes;

// The about box: product name and file version from the program's own
// version resource.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // Reads the version resource of `executable` (the running program when
    // empty); raises when it cannot be read.
    explicit TfrmAbout(const QString& executable = {}, QWidget* parent = nullptr);
    ~TfrmAbout() override;

    // The maker's web page behind the link label.
    static QString makerPage();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormActivate();
    void OKButtonClick();
    void lblInfoClick();
    void lblTurboLinkMouseMove();

    std::unique_ptr<TVerInfoRes> VerInfoRes;
    QLabel* ProgramName = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* RightsLine = nullptr;
    QLabel* RightsReservedLabel = nullptr;
    QPushButton* OKButton = nullptr;
};

// Shows the about box of the running program modally.
void ShowAboutBox(QWidget* parent);

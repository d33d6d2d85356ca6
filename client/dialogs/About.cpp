#include "About.h"

#include "VerInfo.h"

#include "ui/DialogService.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char* const MakerPage = "https://www.example.com/";

QLabel* addLabel(QVBoxLayout* column, const QString& objectName, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    column->addWidget(label);
    return label;
}

} // namespace

QString TfrmAbout::makerPage() { return QString::fromLatin1(MakerPage); }

// An empty executable means the running program's own file.
TfrmAbout::TfrmAbout(const QString& executable, QWidget* parent)
    : QDialog(parent)
{
    // FormCreate: the version resource is read before anything is shown.
    VerInfoRes = std::make_unique<TVerInfoRes>(executable.isEmpty() ? QApplication::applicationFilePath() : executable);
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About XXXX"));
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPixelSize(11);
    setFont(sans);

    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setFrameShape(QFrame::Panel);
    picture->setFrameShadow(QFrame::Sunken);
    // The picture column is fixed in size, so the text column takes all the width left over.
    picture->setFixedSize(68, 245);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));

    auto* text = new QVBoxLayout;
    ProgramName = addLabel(text, QStringLiteral("ProgramName"), QStringLiteral("XXXX"));
    QFont bold = ProgramName->font();
    bold.setBold(true);
    ProgramName->setFont(bold);
    addLabel(text, QStringLiteral("Address"), QStringLiteral("Laboratory Instruments Ltd.\n1 Science Park"));
    addLabel(text, QStringLiteral("Contact"), QStringLiteral("Telephone +44 1234 567890"));
    lblInfo = addLabel(text, QStringLiteral("lblInfo"), makerPage());
    QPalette link = lblInfo->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    lblInfo->setPalette(link);
    QFont underlined = lblInfo->font();
    underlined.setUnderline(true);
    lblInfo->setFont(underlined);
    lblInfo->setMouseTracking(true);
    // The label has no click signal of its own, so the dialog filters its mouse events; mouse
    // tracking makes moves arrive with no button held.
    lblInfo->installEventFilter(this);
    RightsLine = addLabel(text, QStringLiteral("CopyrightLabel"), QString());
    RightsReservedLabel = addLabel(text, QStringLiteral("RightsReservedLabel"), QStringLiteral("All rights reserved."));
    text->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(text, 1);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    OKButton = new QPushButton(QStringLiteral("OK"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(OKButton);

    auto* column = new QVBoxLayout(this);
    column->addLayout(top, 1);
    column->addWidget(line);
    column->addLayout(bottom);
    setFixedSize(444, 307);
    // Centres the dialog on the primary screen's free area. For example, a 1920 by 1040 area has
    // centre (959, 519), so the 444 by 307 dialog's top-left lands at (738, 366). With no primary
    // screen, the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TfrmAbout::~TfrmAbout() = default;

bool TfrmAbout::event(QEvent* event)
{
    // Runs on activation as well as on show, so the texts are refreshed whenever the box is
    // brought forward. The event still goes on to the base class.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        FormActivate();
    return QDialog::event(event);
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only the link label is watched. Its events are never consumed, so the label still gets them.
    if (watched == lblInfo) {
        if (event->type() == QEvent::MouseMove)
            lblTurboLinkMouseMove();
        else if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            lblInfoClick();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::FormActivate()
{
    // The window title, the name line and the version all come from the version resource read in
    // the constructor, not from the design texts.
    const QString product = VerInfoRes->GetPreDefKeyString(TVerInfoType::viProductName);
    setWindowTitle(QStringLiteral("About ") + product);
    ProgramName->setText(product + QStringLiteral(" version ") + VerInfoRes->FileVersion());
    RightsLine->setText(
        QStringLiteral("Copyright \u00A9 %1 Laboratory Instruments Ltd.").arg(QDate::currentDate().year()));
    lblInfo->setCursor(Qt::PointingHandCursor);
}

void TfrmAbout::OKButtonClick() { accept(); }

void TfrmAbout::lblInfoClick()
{
    // The page opens in the system's default browser; if that fails, the user gets a message and
    // nothing else happens.
    if (!QDesktopServices::openUrl(QUrl(makerPage())))
        platform::DialogService::current().message(
            QStringLiteral("Unable to start web browser. Make sure you have it properly setup on your system."));
}

void TfrmAbout::lblTurboLinkMouseMove()
{
    // Reapplies the link's underline each time the pointer moves over the label.
    QFont font = lblInfo->font();
    font.setUnderline(true);
    lblInfo->setFont(font);
}

void ShowAboutBox(QWidget* parent)
{
    // The box lives on the stack and is shown modally, so this returns only when the dialog
    // closes.
    TfrmAbout box(QString(), parent);
    box.exec();
}

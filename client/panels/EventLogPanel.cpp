/*
 * Shows the event log in a read-only plain-text view that fills the panel; Log appends each line,
 * and lines() reads the whole text back as a list.
 */
#include "panels/EventLogPanel.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TEventLogPanel::TEventLogPanel(const TPanelContext& context)
    : TPanel(context)
    , Memo1(new QPlainTextEdit(this))
{
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    // With no wrapping, each logged line stays one visual row.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(Memo1);
}

void TEventLogPanel::Log(const QString& line) { Memo1->appendPlainText(line); }

QStringList TEventLogPanel::lines() const
{
    const QString text = Memo1->toPlainText();
    // Splitting an empty text would give one empty string, so an empty log returns an empty list
    // instead.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

#pragma once

#include "panels/Panel.h"

#include <QStringList>

class QPlainTextEdit;

// "Event Log": every logged step as one line, appended at the end; never
// cleared and never written to a file.
class TEventLogPanel : public TPanel {
    Q_OBJECT
public:
    explicit TEventLogPanel(const TPanelContext& context);

    void Log(const QString& line);
    QStringList lines() const;

private:
    QPlainTextEdit* Memo1;
};

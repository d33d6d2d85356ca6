#pragma once

#include "ChartStream.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class TClientSession;

// What the window gives every panel it makes.
struct TPanelContext {
    // The connection with the server: the panels' requests go through it.
    TClientSession* session = nullptr;
    // Appends a line to the event log.
    std::function<void(const QString&)> log;
    // The editor choices of the editable tables ("No", "Once", "Yes").
    QStringList editorChoices;
};

// The contents of one dock panel: its controls, its table or chart, and
// their handlers. The window makes one from each entry of the panel table
// and hands each what the server sends and the changes of the connection.
class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(const TPanelContext& context, QWidget* parent = nullptr);

    // A received table or chart: true when this panel shows it.
    virtual bool showTable(const QString& name, const QString& text);
    virtual bool showChart(const QString& name, const charts::ChartDocument& chart);
    // The connection ended: the instrument's tables and charts are emptied.
    virtual void clearInstrumentViews();
    // The commands that need a server are enabled exactly while online.
    virtual void setOnline(bool online);

protected:
    const TPanelContext& context() const { return context_; }
    void Log(const QString& line) const;

private:
    TPanelContext context_;
};

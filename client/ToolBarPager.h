#pragma once

#include <QFrame>
#include <QTabWidget>

class QHBoxLayout;
class QToolButton;

// One captioned group of controls on a ribbon page.
class TRibbonToolBar : public QFrame {
    Q_OBJECT
public:
    TRibbonToolBar(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void addWidget(QWidget* widget);
    // Starts a new column of small controls (label over combo, small buttons).
    QWidget* addColumn();

private:
    QString caption_;
    QHBoxLayout* row_;
};

// The ribbon: pages of tool bars under tabs, with the orb button at the
// left of the tabs.
class TToolBarPager : public QTabWidget {
    Q_OBJECT
public:
    explicit TToolBarPager(QWidget* parent = nullptr);

    QToolButton* orbButton() const { return orb_; }
    QWidget* addPage(const QString& objectName, const QString& caption);
    TRibbonToolBar* addToolBar(QWidget* page, const QString& objectName, const QString& caption);

private:
    QToolButton* orb_;
};

/*
 * Shows a side column of collapsible panels, each a checkable caption button above its content
 * widget, stacked without margins or spacing. Every change (adding, hiding, locking, a caption
 * click, settings loaded) ends in updateLook, which derives the captions, the contents, the
 * column's visibility and its width from each panel's hidden, open and openWidth fields. Locking
 * forces every panel open, and a click on a caption is then undone. Loaded reads that state from
 * the settings file and SaveState writes it back, replacing only this tab's sections.
 */
#include "ToolPanelTab.h"

#include "core/IniFile.h"
#include "core/IniSections.h"

#include <QFile>
#include <QFileInfo>
#include <QResizeEvent>
#include <QSaveFile>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

namespace tabrix {

TToolPanelTab::TToolPanelTab(const QString& name, QWidget* parent)
    : QWidget(parent)
    , name_(name)
{
    setObjectName(name);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

// The returned index is the panel's place in panels_; the click handler captures the index rather
// than a reference, since push_back may move the vector's elements.
int TToolPanelTab::AddPanel(const QString& caption, QWidget* content, int openWidth)
{
    Panel panel;
    panel.caption = new QToolButton(this);
    panel.caption->setText(caption);
    panel.caption->setCheckable(true);
    panel.caption->setChecked(true);
    panel.caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    panel.content = content;
    panel.openWidth = openWidth;
    // As the tab's child the content is deleted with the tab, like the caption buttons.
    content->setParent(this);
    layout_->addWidget(panel.caption);
    layout_->addWidget(content, 1);
    const int index = int(panels_.size());
    connect(panel.caption, &QToolButton::clicked, this, [this, index](bool checked) {
        if (locked_) { // a pinned panel stays open
            panels_[std::size_t(index)].caption->setChecked(true);
            return;
        }
        panels_[std::size_t(index)].open = checked;
        updateLook();
    });
    panels_.push_back(panel);
    updateLook();
    return index;
}

bool TToolPanelTab::PanelOpen(int index) const
{
    const Panel& p = panels_[std::size_t(index)];
    // Hidden wins over locked: a hidden panel counts as closed even when the tab is locked.
    return !p.hidden && (locked_ || p.open);
}

void TToolPanelTab::SetPanelHidden(int index, bool hidden)
{
    panels_[std::size_t(index)].hidden = hidden;
    updateLook();
}

void TToolPanelTab::SetOpenWidth(int index, int width)
{
    panels_[std::size_t(index)].openWidth = width;
    updateLook();
}

void TToolPanelTab::SetLocked(bool locked)
{
    locked_ = locked;
    // Unlocking keeps every flag as it is, so panels opened by the lock stay open until their
    // captions are clicked.
    for (Panel& p : panels_)
        p.open = locked ? true : p.open;
    updateLook();
}

void TToolPanelTab::updateLook()
{
    bool anyVisible = false;
    int width = 0;
    for (Panel& p : panels_) {
        p.caption->setVisible(!p.hidden);
        const bool open = !p.hidden && (locked_ || p.open);
        p.caption->setChecked(open);
        p.content->setVisible(open);
        anyVisible = anyVisible || !p.hidden;
        if (open)
            width = qMax(width, p.openWidth);
    }
    // The whole tab hides when every panel is hidden, and also when it has no panels.
    setVisible(anyVisible);
    // With any panel open the tab can be resized from 40 pixels up and takes the widest open
    // panel's width (open widths 200 and 300 give 300); with all closed it is fixed to the width
    // its layout asks for, that of the captions.
    if (width > 0) {
        setMinimumWidth(40);
        setMaximumWidth(QWIDGETSIZE_MAX);
        resize(width, height());
    } else {
        setFixedWidth(sizeHint().width());
    }
}

void TToolPanelTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every open panel takes the same new width, so after the user drags the side panel all open
    // panels share it.
    for (int i = 0; i < PanelCount(); ++i) {
        if (!PanelOpen(i))
            continue;
        // An open panel takes the width the user gives the side panel.
        if (isVisible())
            panels_[std::size_t(i)].openWidth = event->size().width();
        if (OnPanelResize)
            OnPanelResize(i);
    }
}

void TToolPanelTab::Loaded()
{
    // A file with no panels section leaves the state the code built.
    if (!autoLoad_ || settingsFile_.isEmpty())
        return;
    const platform::IniFile ini = platform::IniFile::load(settingsFile_);
    if (!ini.hasSection(panelsSection()))
        return;
    // Locked is on when the key is missing; only "0" unlocks.
    SetLocked(ini.value(name_, QStringLiteral("Locked"), QStringLiteral("1")) != u"0");
    // Count is capped by the panels that exist, so saved sections beyond them are skipped and
    // panels beyond the saved count keep their state; a missing or non-numeric Count gives 0.
    const int count = qMin(PanelCount(), ini.value(panelsSection(), QStringLiteral("Count")).toInt());
    for (int i = 0; i < count; ++i) {
        const QString section = name_ + QStringLiteral("PANEL") + QString::number(i);
        Panel& p = panels_[std::size_t(i)];
        p.hidden = ini.value(section, QStringLiteral("Hidden"), QStringLiteral("0")) == u"1";
        p.open = ini.value(section, QStringLiteral("Open"), QStringLiteral("1")) != u"0";
        bool ok = false;
        // A missing, non-numeric or non-positive width keeps the current one.
        const int width = ini.value(section, QStringLiteral("OpenWidth")).toInt(&ok);
        if (ok && width > 0)
            p.openWidth = width;
    }
    // The loop writes the fields directly, so this one call shows them all.
    updateLook();
}

void TToolPanelTab::SaveState() const
{
    if (settingsFile_.isEmpty())
        return;
    const QString prefix = name_;
    QString text;
    QTextStream out(&text);
    // The sections are built as text with "\r\n" breaks, named after the tab: a tab named Files
    // writes [Files], the panels section, then [FilesPANEL0], [FilesPANEL1] and so on.
    out << '[' << prefix << "]\r\nLocked=" << (locked_ ? 1 : 0) << "\r\n";
    out << '[' << panelsSection() << "]\r\nCount=" << PanelCount() << "\r\n";
    for (int i = 0; i < PanelCount(); ++i) {
        const Panel& p = panels_[std::size_t(i)];
        out << '[' << prefix << "PANEL" << i << "]\r\n";
        out << "Caption=" << p.caption->text() << "\r\n";
        out << "Hidden=" << (p.hidden ? 1 : 0) << "\r\n";
        out << "Open=" << (p.open ? 1 : 0) << "\r\n";
        out << "OpenWidth=" << p.openWidth << "\r\n";
    }
    out.flush();
    QByteArray old;
    if (QFile file(settingsFile_); file.open(QIODevice::ReadOnly))
        old = file.readAll();
    // Sections of others stay as they were, byte for byte, in the file's encoding.
    const auto own = [&prefix](QStringView section) {
        return section.compare(prefix, Qt::CaseInsensitive) == 0
            || section.startsWith(QString(prefix + QStringLiteral("PANEL")), Qt::CaseInsensitive);
    };
    const QByteArray bytes = platform::replaceIniSections(old, own, text);
    // The existence check makes a first save write the file even when the merged bytes equal the
    // empty old ones.
    if (bytes == old && QFileInfo::exists(settingsFile_))
        return; // nothing changed: the file is left as it is
    // QSaveFile writes to a temporary file and replaces the settings file only on commit, so a
    // write that fails part way leaves the old file whole.
    QSaveFile file(settingsFile_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

} // namespace tabrix

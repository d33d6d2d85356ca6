#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace tabrix {

// The side panel: tool panels stacked on the left edge, each with a caption.
// A locked (pinned) side panel keeps its panels open; an unlocked one shows
// only the captions, and a click on a caption opens or closes its panel. A
// hidden panel is not shown at all. The state is kept in an INI file, in the
// sections <name>, <name>PANELS and <name>PANEL<i>.
class TToolPanelTab : public QWidget {
    Q_OBJECT
public:
    explicit TToolPanelTab(const QString& name, QWidget* parent = nullptr);

    int AddPanel(const QString& caption, QWidget* content, int openWidth);
    int PanelCount() const { return int(panels_.size()); }
    bool PanelHidden(int index) const { return panels_[std::size_t(index)].hidden; }
    void SetPanelHidden(int index, bool hidden);
    int OpenWidth(int index) const { return panels_[std::size_t(index)].openWidth; }
    void SetOpenWidth(int index, int width);
    bool Locked() const { return locked_; }
    void SetLocked(bool locked);
    bool PanelOpen(int index) const;

    bool AutoLoad() const { return autoLoad_; }
    void SetAutoLoad(bool autoLoad) { autoLoad_ = autoLoad; }
    QString SettingsFile() const { return settingsFile_; }
    void SetSettingsFile(const QString& path) { settingsFile_ = path; }
    // Restores the saved state from the settings file when loading is on.
    void Loaded();
    // Writes the state into the settings file, keeping its other sections.
    void SaveState() const;

    QString panelsSection() const { return name_ + QStringLiteral("PANELS"); }

    // Raised when a panel's width changes (the user drags its edge).
    std::function<void(int index)> OnPanelResize;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Panel {
        QWidget* content = nullptr;
        QToolButton* caption = nullptr;
        bool hidden = false;
        bool open = true;
        int openWidth = 100;
    };
    void updateLook();

    QString name_;
    QVBoxLayout* layout_ = nullptr;
    std::vector<Panel> panels_;
    bool locked_ = true;
    bool autoLoad_ = true;
    QString settingsFile_;
};

} // namespace tabrix

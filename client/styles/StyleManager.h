#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// One of the ready-made looks: a palette and a style sheet.
struct TReadyStyle {
    QString name;
    QPalette palette;
    QString styleSheet;
};

// The application's styles by name: the system style "Windows" and the
// ready-made styles shipped as resources. Only one style is active at a time.
class TStyleManager {
public:
    static const QString SystemStyle;

    TStyleManager();

    // "Windows", then the ready-made styles in their listing order.
    QStringList StyleNames() const;
    std::optional<TReadyStyle> ReadyStyle(const QString& name) const;

    // Makes `name` the application's style; a name that is not registered
    // shows an error box and changes nothing.
    bool TrySetStyle(const QString& name);
    const QString& ActiveStyleName() const { return active_; }

private:
    QList<TReadyStyle> ready_;
    QString systemStyleName_;
    QPalette systemPalette_;
    QString active_ = SystemStyle;
};

// Makes every widget under `root` take the colours of the look now set: a
// style sheet that is taken away can leave its colours behind, on widgets it
// gave colours of their own and on those that missed the change of the
// application's colours. Each starts again from the look's colours, and a
// sheet in force gives its own again.
void FollowCurrentLook(QWidget* root);

// The dock styles, which change how dock panel title bars and tabs are drawn.
QStringList DockStyleNames();
// The style sheet of a dock style; empty for "VCLStyle" (panels drawn in the
// application's style) and for names that are no dock style.
QString DockStyleSheet(const QString& name);

#pragma once

#include "ui/DialogService.h"

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

namespace quorbit {

// The viewer asks its Yes/No questions in an information box, with Yes as
// the default button, so that Enter answers Yes.
std::unique_ptr<QMessageBox> informationQuestionBox(QWidget* parent, const QString& text);

// The standard boxes, with the viewer's questions asked as above.
class InformationQuestionDialogs : public platform::StandardDialogService {
public:
    bool question(const QString& text) override;
};

} // namespace quorbit

/*
 * Builds a Yes/No question in an information box with Yes as the default button and Escape
 * answering No, and runs it modally over the active window whenever the dialog service asks a
 * question.
 */
#include "InformationQuestion.h"

#include <QApplication>
#include <QMessageBox>

namespace quorbit {

std::unique_ptr<QMessageBox> informationQuestionBox(QWidget* parent, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Information, QObject::tr("Information"), text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

bool InformationQuestionDialogs::question(const QString& text)
{
    return informationQuestionBox(QApplication::activeWindow(), text)->exec() == QMessageBox::Yes;
}

} // namespace quorbit

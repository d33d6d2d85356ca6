/*
 * Holds one process-wide shared pointer to the current dialog service; install swaps a new one in
 * and hands back the old one. The standard service shows modal Qt message boxes over the active
 * window, the scripted one records every box and answers from a queue, and ScopedScriptedDialogs
 * ties an install and its undo to an object's lifetime.
 */
#include "ui/DialogService.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {

std::shared_ptr<DialogService>& slot()
{
    // Created on first use, so a standard service is current before anything installs one.
    static std::shared_ptr<DialogService> service = std::make_shared<StandardDialogService>();
    return service;
}

QString applicationTitle() { return QApplication::applicationName(); }

} // namespace

DialogService& DialogService::current() { return *slot(); }

std::shared_ptr<DialogService> DialogService::install(std::shared_ptr<DialogService> service)
{
    if (!service)
        service = std::make_shared<StandardDialogService>();
    // After the swap `service` holds the replaced one, which the caller gets back and may
    // reinstall later.
    std::swap(slot(), service);
    return service;
}

void StandardDialogService::message(const QString& text)
{
    QMessageBox::information(QApplication::activeWindow(), applicationTitle(), text);
}

void StandardDialogService::information(const QString& text)
{
    QMessageBox::information(QApplication::activeWindow(), QObject::tr("Information"), text);
}

void StandardDialogService::warning(const QString& text)
{
    QMessageBox::warning(QApplication::activeWindow(), QObject::tr("Warning"), text);
}

void StandardDialogService::error(const QString& text)
{
    QMessageBox::critical(QApplication::activeWindow(), QObject::tr("Error"), text);
}

bool StandardDialogService::question(const QString& text)
{
    // No is the default button, so pressing Enter declines.
    return QMessageBox::question(QApplication::activeWindow(), QObject::tr("Confirm"), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void StandardDialogService::beep() { QApplication::beep(); }

bool ScriptedDialogService::question(const QString& text)
{
    shown_.push_back({DialogKind::Question, text});
    if (answers_.empty())
        return false;
    // Answers are used in the order scripted; only Yes gives true, so a scripted Ok counts as No.
    DialogAnswer answer = answers_.front();
    answers_.pop_front();
    return answer == DialogAnswer::Yes;
}

QStringList ScriptedDialogService::texts() const
{
    QStringList list;
    for (const Shown& s : shown_)
        list << s.text;
    return list;
}

ScopedScriptedDialogs::ScopedScriptedDialogs()
    : service_(std::make_shared<ScriptedDialogService>())
    , previous_(DialogService::install(service_))
{
}

ScopedScriptedDialogs::~ScopedScriptedDialogs() { DialogService::install(previous_); }

} // namespace platform

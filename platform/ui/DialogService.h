#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

class QWidget;

namespace platform {

enum class DialogKind { Message, Information, Warning, Error, Question };
enum class DialogAnswer { Ok, Yes, No };

// Every message box and question of the programs goes through the current
// dialog service, so that tests can answer them without a person.
class DialogService {
public:
    virtual ~DialogService() = default;

    // A plain message box with an OK button.
    virtual void message(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    // A Yes/No question; true when the user answers Yes.
    virtual bool question(const QString& text) = 0;
    // The default message beep.
    virtual void beep() = 0;

    static DialogService& current();
    // Installs a service and returns the one it replaces; nullptr restores the
    // standard boxes.
    static std::shared_ptr<DialogService> install(std::shared_ptr<DialogService> service);
};

// The standard modal message boxes, parented to the active window.
class StandardDialogService : public DialogService {
public:
    void message(const QString& text) override;
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool question(const QString& text) override;
    void beep() override;
};

// Records every box shown and answers questions from a script; an exhausted
// script answers No. Used by tests.
class ScriptedDialogService : public DialogService {
public:
    struct Shown {
        DialogKind kind;
        QString text;
    };

    void answerNext(DialogAnswer answer) { answers_.push_back(answer); }

    void message(const QString& text) override { shown_.push_back({DialogKind::Message, text}); }
    void information(const QString& text) override { shown_.push_back({DialogKind::Information, text}); }
    void warning(const QString& text) override { shown_.push_back({DialogKind::Warning, text}); }
    void error(const QString& text) override { shown_.push_back({DialogKind::Error, text}); }
    bool question(const QString& text) override;
    void beep() override { ++beeps_; }

    const std::deque<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    int beeps() const { return beeps_; }
    void clear()
    {
        shown_.clear();
        beeps_ = 0;
    }

private:
    std::deque<DialogAnswer> answers_;
    std::deque<Shown> shown_;
    int beeps_ = 0;
};

// Installs a scripted service for the lifetime of the object.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScriptedDialogService& operator*() { return *service_; }
    ScriptedDialogService* operator->() { return service_.get(); }

private:
    std::shared_ptr<ScriptedDialogService> service_;
    std::shared_ptr<DialogService> previous_;
};

} // namespace platform

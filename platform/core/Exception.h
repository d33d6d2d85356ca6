#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

namespace platform {

// The general failure of the suite: carries the message text that the user
// sees when the default handler reports it.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace platform

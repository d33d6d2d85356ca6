/*
 * Dispatches each received resource by its hint to the handler registered for it, checks that a
 * stream row got a stream, and logs refused values as dropped.
 */
#include "resources/ResourceReceipt.h"

#include "core/Exception.h"

#include <QStringDecoder>

void TResourceReceipt::on(const QString& name, TResourceForm form, Handler handler)
{
    rows_.insert(name, Row{form, std::move(handler)});
}

void TResourceReceipt::receive(const tethering::TRemoteResource& resource) const
{
    const auto row = rows_.constFind(resource.Hint);
    if (row == rows_.constEnd())
        return;
    try {
        // Text rows take both strings and streams; only Stream rows refuse a string.
        if (row->form == TResourceForm::Stream && !resource.isStream())
            throw platform::Exception(QStringLiteral("a text value where a stream was expected"));
        row->handler(resource);
    } catch (const platform::Exception& e) {
        log_(QStringLiteral("%1 dropped: %2").arg(resource.Hint, e.message()));
    }
}

QString resourceText(const tethering::TRemoteResource& resource)
{
    if (!resource.isStream())
        return resource.StringValue;
    // A stateless decoder reports invalid UTF-8 through hasError after the single decode call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(resource.StreamValue);
    if (decoder.hasError())
        throw platform::Exception(QStringLiteral("the stream is not UTF-8 text"));
    return text;
}

#pragma once

// A workbook stream built from record bytes, wrapped into a compound file and
// opened, with the first record header read: ready for ReadNextRecord.

#include "CompoundFileWriter.h"
#include "storage/UOle2Impl.h"
#include "records/UXlsBaseRecords.h"
#include "workbook/URecordFactory.h"

#include <QBuffer>
#include <memory>

namespace xls_test {

struct WorkbookStream {
    explicit WorkbookStream(const QByteArray& stream)
    {
        buffer.setData(compoundFileWith(stream));
        buffer.open(QIODevice::ReadOnly);
        file = std::make_unique<xls::TOle2File>(&buffer);
        file->SelectStream(QStringLiteral("Workbook"));
        xls::ReadRecordHeader(*file, header);
    }
    std::unique_ptr<xls::TBaseRecord> next() { return xls::ReadNextRecord(*file, header); }
    template <typename T> std::unique_ptr<T> nextAs()
    {
        std::unique_ptr<xls::TBaseRecord> record = next();
        T* typed = dynamic_cast<T*>(record.get());
        if (!typed)
            return nullptr;
        record.release();
        return std::unique_ptr<T>(typed);
    }

    QBuffer buffer;
    std::unique_ptr<xls::TOle2File> file;
    xls::TRecordHeader header;
};

// A record object made directly from an id and body bytes, through the factory.
inline std::unique_ptr<xls::TBaseRecord> makeRecord(quint16 id, const QByteArray& body)
{
    xls::TRecordData data;
    if (!body.isEmpty()) {
        data.reset(new quint8[size_t(body.size())]);
        std::copy(body.begin(), body.end(), data.get());
    }
    return xls::CreateRecord(id, std::move(data), quint16(body.size()));
}

template <typename T> std::unique_ptr<T> makeRecordAs(quint16 id, const QByteArray& body)
{
    std::unique_ptr<xls::TBaseRecord> record = makeRecord(id, body);
    T* typed = dynamic_cast<T*>(record.get());
    if (!typed)
        return nullptr;
    record.release();
    return std::unique_ptr<T>(typed);
}

} // namespace xls_test

#pragma once

// Encryption state of a compound file. The reader never decrypts: an
// encrypted workbook is refused when its FILEPASS record is met; a container
// holds one with no password and no engine.

#include <QString>
#include <memory>

namespace xls {

class TEncryptionEngine {
public:
    virtual ~TEncryptionEngine() = default;
};

class TEncryptionData {
public:
    QString ReadPassword;
    std::unique_ptr<TEncryptionEngine> Engine; // none: nothing is decrypted
    qint32 ActualRecordLen = 0;
};

} // namespace xls

#include "OfficeAutomation.h"

#include "ExcelTransfer.h"

#include "core/Exception.h"
#include "core/FormatSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

namespace css = com::sun::star;
using rtl::OUString;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

namespace tabrix {

namespace {

OUString toOUString(const QString& text)
{
    return OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()), sal_Int32(text.size()));
}

QString toQString(const OUString& text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getStr()), text.getLength());
}

QString officeMessage(const css::uno::Exception& failure)
{
    const QString message = toQString(failure.Message).trimmed();
    return message.isEmpty() ? QStringLiteral("The spreadsheet application reported an error.") : message;
}

[[noreturn]] void raiseOfficeFailure(const css::uno::Exception& failure)
{
    throw platform::Exception(officeMessage(failure));
}

css::beans::PropertyValue property(const char* name, const Any& value)
{
    css::beans::PropertyValue result;
    result.Name = OUString::createFromAscii(name);
    result.Value = value;
    return result;
}

// The local side of the bridge: the office's own UNO runtime with its type
// libraries, bootstrapped once per process and kept for its life.
Reference<css::uno::XComponentContext> localContext()
{
    static Reference<css::uno::XComponentContext>* context = [] {
        const QString programDir = QStringLiteral(OFFICE_PROGRAM_DIR);
        rtl::Bootstrap::set(OUString("URE_MORE_TYPES"),
                            toOUString(QUrl::fromLocalFile(programDir + QStringLiteral("/types/offapi.rdb")).toString()));
        return new Reference<css::uno::XComponentContext>(cppu::defaultBootstrap_InitialComponentContext(
            toOUString(QUrl::fromLocalFile(programDir + QStringLiteral("/unorc")).toString())));
    }();
    return *context;
}

} // namespace

struct OfficeAutomation::Impl {
    Reference<css::uno::XComponentContext> remote;
    Reference<css::frame::XDesktop2> desktop() const { return css::frame::Desktop::create(remote); }
};

struct OfficeWorkbook::Impl {
    Reference<css::sheet::XSpreadsheetDocument> document;
};

OfficeAutomation::OfficeAutomation(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OfficeAutomation::~OfficeAutomation() = default;
OfficeWorkbook::OfficeWorkbook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OfficeWorkbook::~OfficeWorkbook() = default;

std::unique_ptr<OfficeAutomation> OfficeAutomation::connect(const QString& pipeName)
{
    Reference<css::uno::XComponentContext> local;
    try {
        local = localContext();
    } catch (const cppu::BootstrapException&) {
        return nullptr; // the office's runtime is not usable here
    } catch (const css::uno::Exception&) {
        return nullptr;
    }
    try {
        const Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
        const OUString url = toOUString(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipeName));
        auto impl = std::make_unique<Impl>();
        impl->remote.set(resolver->resolve(url), UNO_QUERY_THROW);
        return std::unique_ptr<OfficeAutomation>(new OfficeAutomation(std::move(impl)));
    } catch (const css::uno::Exception&) {
        return nullptr; // nothing listens there, or it is no office
    }
}

std::unique_ptr<OfficeWorkbook> OfficeAutomation::AddWorkbook()
{
    try {
        // Made hidden: a headless office fails on a spreadsheet window that
        // is shown. It stays open in an office that was running.
        const css::beans::PropertyValue hidden = property("Hidden", Any(true));
        const Reference<css::lang::XComponent> component = impl_->desktop()->loadComponentFromURL(
            OUString("private:factory/scalc"), OUString("_blank"), 0, Sequence<css::beans::PropertyValue>(&hidden, 1));
        auto impl = std::make_unique<OfficeWorkbook::Impl>();
        impl->document.set(component, UNO_QUERY_THROW);
        return std::unique_ptr<OfficeWorkbook>(new OfficeWorkbook(std::move(impl)));
    } catch (const css::uno::Exception& failure) {
        raiseOfficeFailure(failure);
    }
}

QStringList OfficeAutomation::OpenDocumentFiles()
{
    QStringList files;
    try {
        const Reference<css::container::XEnumeration> components =
            impl_->desktop()->getComponents()->createEnumeration();
        while (components->hasMoreElements()) {
            const Reference<css::frame::XModel> model(components->nextElement(), css::uno::UNO_QUERY);
            if (model.is()) {
                const QUrl url(toQString(model->getURL()));
                if (url.isLocalFile())
                    files << url.toLocalFile();
            }
        }
    } catch (const css::uno::Exception& failure) {
        raiseOfficeFailure(failure);
    }
    return files;
}

void OfficeAutomation::Quit()
{
    try {
        impl_->desktop()->terminate();
    } catch (const css::uno::Exception&) {
        // The connection may end before the answer arrives.
    }
    impl_->remote.clear();
}

void OfficeWorkbook::PutRange(const QString& address, const TransferArray& array, const platform::FormatSettings& settings)
{
    Sequence<Sequence<Any>> rows(array.rows);
    Sequence<Any>* row = rows.getArray();
    for (int r = 0; r < array.rows; ++r) {
        row[r].realloc(array.cols);
        Any* cell = row[r].getArray();
        for (int c = 0; c < array.cols; ++c) {
            const QVariant value = TypedCellValue(array.at(r, c), settings);
            if (value.typeId() == QMetaType::Double)
                cell[c] <<= value.toDouble();
            else
                cell[c] <<= toOUString(value.toString());
        }
    }
    try {
        const Reference<css::container::XIndexAccess> sheets(impl_->document->getSheets(), UNO_QUERY_THROW);
        const Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(0), UNO_QUERY_THROW);
        const Reference<css::sheet::XCellRangeData> range(sheet->getCellRangeByName(toOUString(address)),
                                                          UNO_QUERY_THROW);
        range->setDataArray(rows);
    } catch (const css::uno::Exception& failure) {
        raiseOfficeFailure(failure);
    }
}

void OfficeWorkbook::SaveAs(const QString& fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    try {
        const Reference<css::frame::XStorable> storable(impl_->document, UNO_QUERY_THROW);
        const css::beans::PropertyValue values[] = {
            property("FilterName", Any(OUString("MS Excel 97"))),
            property("Overwrite", Any(true)),
        };
        const Sequence<css::beans::PropertyValue> arguments(values, 2);
        storable->storeAsURL(toOUString(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)), arguments);
    } catch (const css::uno::Exception& failure) {
        throw platform::Exception(QStringLiteral("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(path),
                                                                                officeMessage(failure)));
    }
}

} // namespace tabrix


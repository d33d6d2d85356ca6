// The office module: the link to an office through its C++ automation
// interface. Only this file sees the office's runtime.

#include "OfficeLink.h"

#include <QUrl>
#include <mutex>
#include <stdexcept>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/connection/XConnector.hpp>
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
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace tabrix {

namespace {

OUString toOUString(const QString& text)
{
    // QString and OUString both hold UTF-16 code units, so the buffer is reinterpreted without
    // re-encoding, and the length counts code units.
    return OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()), sal_Int32(text.size()));
}

QString toQString(const OUString& text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getStr()), text.getLength());
}

QString officeMessage(const css::uno::Exception& failure)
{
    const QString message = toQString(failure.Message).trimmed();
    // An empty or blank message is replaced, so a failure never reaches the user without a reason.
    return message.isEmpty() ? QStringLiteral("The spreadsheet application reported an error.") : message;
}

[[noreturn]] void raiseOfficeFailure(const css::uno::Exception& failure)
{
    // toStdString yields UTF-8, as the OfficeLink contract requires for std::runtime_error.
    throw std::runtime_error(officeMessage(failure).toStdString());
}

css::beans::PropertyValue property(const char* name, const Any& value)
{
    css::beans::PropertyValue result;
    result.Name = OUString::createFromAscii(name);
    result.Value = value;
    return result;
}

// The local side of the bridge: the office's own runtime with its type
// libraries, bootstrapped once per process and kept for its life.
Reference<css::uno::XComponentContext> localContext()
{
    // The lambda runs once, and the pointer is never deleted, so the context is not destroyed at
    // static destruction. If bootstrapping throws, the static stays uninitialized and the next
    // call tries again.
    static Reference<css::uno::XComponentContext>* context = [] {
        const QString programDir = QStringLiteral(OFFICE_PROGRAM_DIR);
        // Set before bootstrapping so that the local runtime loads the office API types in
        // offapi.rdb from OFFICE_PROGRAM_DIR.
        rtl::Bootstrap::set(OUString("URE_MORE_TYPES"),
            toOUString(QUrl::fromLocalFile(programDir + QStringLiteral("/types/offapi.rdb")).toString()));
        return new Reference<css::uno::XComponentContext>(cppu::defaultBootstrap_InitialComponentContext(
            toOUString(QUrl::fromLocalFile(programDir + QStringLiteral("/unorc")).toString())));
    }();
    return *context;
}

class UnoOfficeLink final : public OfficeLink {
public:
    // Closes any bridge and connection still held when the link goes away.
    ~UnoOfficeLink() override { abort(); }

    bool connect(const QString& pipeName) override
    {
        Reference<css::uno::XComponentContext> local;
        try {
            // A runtime that cannot bootstrap gives false, not an exception, so the caller sees it
            // as no office answering.
            local = localContext();
        } catch (const cppu::BootstrapException&) {
            return false; // the office's runtime is not usable here
        } catch (const css::uno::Exception&) {
            return false;
        }
        try {
            const Reference<css::connection::XConnection> connection
                = css::connection::Connector::create(local)->connect(
                    toOUString(QStringLiteral("pipe,name=") + pipeName));
            const Reference<css::bridge::XBridge> bridge = css::bridge::BridgeFactory::create(local)->createBridge(
                OUString(), OUString("urp"), connection, nullptr);
            {
                // Stored under the mutex so that an abort from another thread from here on finds
                // them and closes them. If abort already ran, aborted_ is set and the new
                // connection is kept only for the destructor's abort.
                const std::lock_guard<std::mutex> lock(mutex_);
                connection_ = connection;
                bridge_ = bridge;
                if (aborted_)
                    return false; // ended while it was being made; the destructor closes it
            }
            // Done outside the lock: if abort ends the connection meanwhile, getInstance throws
            // and connect returns false.
            remote_.set(bridge->getInstance(OUString("StarOffice.ComponentContext")), UNO_QUERY_THROW);
            return true;
        } catch (const css::uno::Exception&) {
            return false; // nothing listens there, or it is no office
        }
    }

    void abort() override
    {
        Reference<css::connection::XConnection> connection;
        Reference<css::bridge::XBridge> bridge;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // aborted_ is never reset, so a connect made later on this link returns false once its
            // connection is stored.
            aborted_ = true;
            connection = connection_;
            bridge = bridge_;
            // The references are taken and cleared under the lock, then disposed outside it, so
            // the lock is not held while the office is called. A second abort finds empty
            // references and does nothing.
            connection_.clear();
            bridge_.clear();
        }
        try {
            // Failures while ending the bridge and connection are swallowed, since abort also runs
            // from the destructor and must not throw.
            if (const Reference<css::lang::XComponent> component{bridge, UNO_QUERY}; component.is())
                component->dispose();
        } catch (const css::uno::Exception&) {
        }
        try {
            if (connection.is())
                connection->close();
        } catch (const css::uno::Exception&) {
        }
    }

    void newDocument() override
    {
        try {
            // Made hidden: a headless office fails on a spreadsheet window
            // that is shown. It stays open in an office that was running.
            const css::beans::PropertyValue hidden = property("Hidden", Any(true));
            const Reference<css::lang::XComponent> component
                = desktop()->loadComponentFromURL(OUString("private:factory/scalc"), OUString("_blank"), 0,
                    Sequence<css::beans::PropertyValue>(&hidden, 1));
            // A component that is not a spreadsheet document throws here and is reported as an
            // office failure.
            document_.set(component, UNO_QUERY_THROW);
        } catch (const css::uno::Exception& failure) {
            raiseOfficeFailure(failure);
        }
    }

    void putRange(const QString& address, int rows, int cols, const std::vector<QVariant>& values) override
    {
        // The rows are built before any office call. values must hold rows*cols entries row-major;
        // for 2 rows by 3 columns, row 1 column 2 is index 5.
        Sequence<Sequence<Any>> data(rows);
        Sequence<Any>* row = data.getArray();
        for (int r = 0; r < rows; ++r) {
            row[r].realloc(cols);
            Any* cell = row[r].getArray();
            for (int c = 0; c < cols; ++c) {
                const QVariant& value = values[std::size_t(r) * std::size_t(cols) + std::size_t(c)];
                // Only a Double QVariant becomes a number; every other value goes in as its text.
                if (value.typeId() == QMetaType::Double)
                    cell[c] <<= value.toDouble();
                else
                    cell[c] <<= toOUString(value.toString());
            }
        }
        try {
            // Works on document_, so newDocument must have run; the data goes into the sheet at
            // index 0.
            const Reference<css::container::XIndexAccess> sheets(document_->getSheets(), UNO_QUERY_THROW);
            const Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(0), UNO_QUERY_THROW);
            const Reference<css::sheet::XCellRangeData> range(
                sheet->getCellRangeByName(toOUString(address)), UNO_QUERY_THROW);
            // The office rejects data whose dimensions differ from the named range, which raises a
            // failure here.
            range->setDataArray(data);
        } catch (const css::uno::Exception& failure) {
            raiseOfficeFailure(failure);
        }
    }

    void storeAs(const QString& path) override
    {
        try {
            const Reference<css::frame::XStorable> storable(document_, UNO_QUERY_THROW);
            // The "MS Excel 97" filter stores the Excel 97-2003 format, and Overwrite replaces an
            // existing file.
            const css::beans::PropertyValue values[] = {
                property("FilterName", Any(OUString("MS Excel 97"))),
                property("Overwrite", Any(true)),
            };
            storable->storeAsURL(toOUString(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)),
                Sequence<css::beans::PropertyValue>(values, 2));
        } catch (const css::uno::Exception& failure) {
            raiseOfficeFailure(failure);
        }
    }

    void closeDocument() override
    {
        try {
            // Skipped when there is no document or it cannot be closed this way.
            if (const Reference<css::util::XCloseable> closeable{document_, UNO_QUERY}; closeable.is())
                closeable->close(true);
        } catch (const css::uno::Exception& failure) {
            raiseOfficeFailure(failure);
        }
        // Cleared only after a close that did not throw; after a failure document_ stays set.
        document_.clear();
    }

    QStringList openDocumentFiles() override
    {
        QStringList files;
        try {
            // desktop() makes a fresh Desktop reference from the remote context on each call.
            const Reference<css::container::XEnumeration> components = desktop()->getComponents()->createEnumeration();
            while (components->hasMoreElements()) {
                // A plain UNO_QUERY: components that are not models are skipped instead of failing
                // the listing.
                const Reference<css::frame::XModel> model(components->nextElement(), UNO_QUERY);
                if (model.is()) {
                    const QUrl url(toQString(model->getURL()));
                    // A document never saved has an empty URL, which is not a local file, so it is
                    // left out.
                    if (url.isLocalFile())
                        files << url.toLocalFile();
                }
            }
        } catch (const css::uno::Exception& failure) {
            raiseOfficeFailure(failure);
        }
        return files;
    }

    void quit() override
    {
        try {
            desktop()->terminate();
        } catch (const css::uno::Exception&) {
            // The connection may end before the answer arrives.
        }
        // The document and remote context are dropped, but connection_ and bridge_ stay until
        // abort.
        document_.clear();
        remote_.clear();
    }

private:
    Reference<css::frame::XDesktop2> desktop() const { return css::frame::Desktop::create(remote_); }

    // Only aborted_, connection_ and bridge_ are guarded; remote_ and document_ are used only by
    // the thread making the calls.
    std::mutex mutex_; // guards what abort() takes from another thread
    bool aborted_ = false;
    Reference<css::connection::XConnection> connection_;
    Reference<css::bridge::XBridge> bridge_;
    Reference<css::uno::XComponentContext> remote_;
    Reference<css::sheet::XSpreadsheetDocument> document_;
};

} // namespace

} // namespace tabrix

// extern "C" leaves the name unmangled so the loader can look it up; it matches
// TabrixCreateOfficeLink, and the caller owns the new link.
extern "C" Q_DECL_EXPORT tabrix::OfficeLink* tabrixCreateOfficeLink() { return new tabrix::UnoOfficeLink; }

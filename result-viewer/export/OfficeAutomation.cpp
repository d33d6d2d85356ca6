/*
 * Wraps an OfficeLink so that every office call is bounded by a timeout: OfficeAutomation
 * connects, lists open documents and quits, and each OfficeWorkbook it hands out shares the same
 * link and timeout. Every call goes through bounded(), which runs the link call via RunBounded,
 * aborts the link when the bound is passed and turns the module's std::runtime_error into
 * OfficeFailure. Results leave the call through shared_ptr state captured by the lambda, which
 * keeps that state alive as long as the lambda is.
 */
#include "OfficeAutomation.h"

#include "BoundedCall.h"
#include "ExcelTransfer.h"
#include "OfficeModule.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>
#include <vector>

namespace tabrix {

namespace {

// Runs one call on the link within the bound; past it the link is ended and
// OfficeDidNotAnswer thrown. A failure the office reports is raised as
// OfficeFailure with its message.
void bounded(const std::shared_ptr<OfficeLink>& link, int timeoutMs, std::function<void()> call)
{
    bool answered = false;
    try {
        // The abort callback holds its own copy of the shared link, so the link stays valid for
        // it.
        answered = RunBounded(std::move(call), timeoutMs, [link] { link->abort(); });
    } catch (const std::runtime_error& failure) {
        // Only std::runtime_error is converted, the one type the link contract throws across the
        // module boundary.
        throw OfficeFailure(QString::fromUtf8(failure.what()));
    }
    if (!answered)
        throw OfficeDidNotAnswer();
}

} // namespace

OfficeDidNotAnswer::OfficeDidNotAnswer()
    : platform::Exception(QStringLiteral("the office did not answer"))
{
}

OfficeAutomation::OfficeAutomation(std::shared_ptr<OfficeLink> link, int timeoutMs)
    : link_(std::move(link))
    , timeoutMs_(timeoutMs)
{
}

OfficeAutomation::~OfficeAutomation() = default;

std::unique_ptr<OfficeAutomation> OfficeAutomation::connect(const QString& pipeName, int timeoutMs)
{
    const std::shared_ptr<OfficeLink> link = CreateOfficeLink();
    if (!link)
        return nullptr;
    auto connected = std::make_shared<bool>(false);
    bounded(link, timeoutMs, [link, pipeName, connected] { *connected = link->connect(pipeName); });
    // Both a missing office and a refused connect give nullptr; the link is released with it.
    if (!*connected)
        return nullptr;
    return std::unique_ptr<OfficeAutomation>(new OfficeAutomation(link, timeoutMs));
}

std::unique_ptr<OfficeWorkbook> OfficeAutomation::AddWorkbook()
{
    bounded(link_, timeoutMs_, [link = link_] { link->newDocument(); });
    // The workbook shares link_, so a timeout or Disconnect on either one ends the connection for
    // both.
    return std::unique_ptr<OfficeWorkbook>(new OfficeWorkbook(link_, timeoutMs_));
}

QStringList OfficeAutomation::OpenDocumentFiles()
{
    auto files = std::make_shared<QStringList>();
    bounded(link_, timeoutMs_, [link = link_, files] { *files = link->openDocumentFiles(); });
    return *files;
}

void OfficeAutomation::Quit()
{
    bounded(link_, timeoutMs_, [link = link_] { link->quit(); });
}

// Not bounded: abort is the call that ends blocked calls and may be made from any thread.
void OfficeAutomation::Disconnect() { link_->abort(); }

OfficeWorkbook::OfficeWorkbook(std::shared_ptr<OfficeLink> link, int timeoutMs)
    : link_(std::move(link))
    , timeoutMs_(timeoutMs)
{
}

OfficeWorkbook::~OfficeWorkbook() = default;

void OfficeWorkbook::PutRange(
    const QString& address, const TransferArray& array, const platform::FormatSettings& settings)
{
    // The texts are typed before bounded() runs, so only the office's own work counts against the
    // timeout.
    auto values = std::make_shared<std::vector<QVariant>>();
    values->reserve(array.cells.size());
    for (const QString& text : array.cells)
        values->push_back(TypedCellValue(text, settings));
    bounded(link_, timeoutMs_, [link = link_, address, rows = array.rows, cols = array.cols, values] {
        link->putRange(address, rows, cols, *values);
    });
}

void OfficeWorkbook::SaveAs(const QString& fileName)
{
    // Made absolute because the link's storeAs takes an absolute path.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    try {
        bounded(link_, timeoutMs_, [link = link_, path] { link->storeAs(path); });
    } catch (const OfficeFailure& failure) {
        throw OfficeFailure(
            QStringLiteral("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(path), failure.message()));
    }
}

void OfficeWorkbook::Close()
{
    bounded(link_, timeoutMs_, [link = link_] { link->closeDocument(); });
}

} // namespace tabrix

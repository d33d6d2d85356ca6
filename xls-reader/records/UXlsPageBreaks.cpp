/*
 * Instantiates both page-break list types here, once, for horizontal and vertical breaks.
 */
#include "records/UXlsPageBreaks.h"

namespace xls {

template class TPageBreakList<THBreakData>;
template class TPageBreakList<TVBreakData>;

} // namespace xls

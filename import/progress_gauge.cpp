#include "import/progress_gauge.h"

#include <algorithm>

#include "sheet/columns.h"

namespace import {

namespace {

// How far the rows' share and the bytes' share may differ, beyond a factor
// of two, before the sheet's own count of rows is no longer believed.
constexpr int kSlack = RunProgress::kWhole / 20;

int Share(qint64 part, qint64 whole) {
    if (whole <= 0) return 0;
    return int(std::clamp<qint64>(part * RunProgress::kWhole / whole, 0, RunProgress::kWhole));
}

}  // namespace

RunProgress ProgressGauge::at(int rowsHandled, const sheet::SheetExtent& extent) {
    const int statedRows = std::max(extent.statedLastRow - (sheet::kFirstDataRow - 1), 0);
    // Bytes are counted from where the data rows start: the header row and
    // what comes before it weigh much in a small sheet.
    if (startBytes_ < 0) startBytes_ = std::min(extent.bytesRead, extent.bytesTotal);
    const bool bytesKnown = extent.bytesTotal > startBytes_;
    const int byteShare = Share(extent.bytesRead - startBytes_, extent.bytesTotal - startBytes_);
    int share = byteShare;
    rowsPresent_ = -1;
    if (extent.statedLastRow > 0 && !statedDisbelieved_) {
        const int rowShare = Share(rowsHandled, statedRows);
        // Rows past the stated last one, or rows and bytes far apart: the
        // writer left a range that is not the sheet's (stale, or too wide).
        if (rowsHandled > statedRows || (bytesKnown && (rowShare > 2 * byteShare + kSlack ||
                                                        byteShare > 2 * rowShare + kSlack))) {
            statedDisbelieved_ = true;
        } else {
            rowsPresent_ = statedRows;
            share = rowShare;
        }
    }
    share_ = std::max(share_, share);
    return {rowsHandled, rowsPresent_, share_};
}

RunProgress ProgressGauge::atEnd(int rowsHandled) {
    share_ = RunProgress::kWhole;
    return {rowsHandled, rowsPresent_, share_};
}

}  // namespace import

#pragma once

#include "import/import_host.h"
#include "sheet/workbook.h"

namespace import {

// Turns what the reader knows of the sheet's size into the run's progress,
// without a pass over the sheet to count its rows: the rows the sheet says
// it uses while that agrees with the bytes read, else the bytes. The share
// never goes back, even when the sheet's own count proves wrong and the
// gauge turns to bytes.
class ProgressGauge {
public:
    // Progress after `rowsHandled` data rows, the reader standing where
    // `extent` says.
    RunProgress at(int rowsHandled, const sheet::SheetExtent& extent);
    // The data has ended: the whole sheet is done.
    RunProgress atEnd(int rowsHandled);

private:
    int share_ = 0;
    qint64 startBytes_ = -1;
    bool statedDisbelieved_ = false;
    int rowsPresent_ = -1;
};

}  // namespace import

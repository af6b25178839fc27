// libFuzzer target for the .xls reader: any input must open and read
// cleanly or fail with SheetError; sanitizers catch the rest.

#include <cstddef>
#include <cstdint>

#include "sheet/xls_workbook.h"
#include "support/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto book = sheet::OpenXlsWorkbookData(
            QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
        const int last = book->lastRow();
        // Run order, then a row again, then far cells.
        for (int row = 1; row <= last && row <= 2000; ++row) {
            for (int column = 1; column <= 64; ++column) {
                book->cell(row, column);
            }
        }
        book->cell(1, 1);
        book->cell(last, 256);
        book->cell(65536, 1);
    } catch (const SheetError&) {
    }
    return 0;
}

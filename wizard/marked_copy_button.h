#pragma once

#include <QString>
#include <functional>

#include "import/marked_copy.h"

class QPushButton;

namespace wizard {

class ReportPage;

// Adds "Сохранить размеченную книгу..." beside Save on the report page: it
// offers "<input> - результат.xlsx" beside the input and writes the marked-up
// copy of the run there. `info` is asked at the click, when the run is over.
QPushButton* AddMarkedCopyButton(ReportPage& page, const import::RunState& state,
                                 std::function<import::MarkedCopyInfo()> info);

}  // namespace wizard

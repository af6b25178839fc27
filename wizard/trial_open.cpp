#include "wizard/trial_open.h"

#include <QDebug>

#include "sheet/workbook.h"
#include "support/error.h"

namespace wizard {

bool TrialOpen(const QString& path) {
    try {
        sheet::OpenWorkbook(path).reset();
        return true;
    } catch (const AppError& e) {
        // The operator hears only that the file cannot be opened; why is
        // kept for whoever reads the program's output.
        qWarning().noquote() << e.message();
    } catch (const std::exception& e) {
        qWarning().noquote() << QString::fromLocal8Bit(e.what());
    }
    return false;
}

}  // namespace wizard

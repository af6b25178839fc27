#include <QTextStream>

#include "app/cli/commands.h"

namespace cli {

int Cells(const QStringList&) {
    QTextStream(stderr) << QStringLiteral("Команда ещё не готова.\n");
    return kExitNothingRan;
}

}  // namespace cli

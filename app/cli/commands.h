#pragma once

#include <QString>
#include <QStringList>

// The commands of sheetintake-cli. Each takes the arguments after its name
// and returns the exit status.
namespace cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRunError = 1;
inline constexpr int kExitNothingRan = 2;

int InitDb(const QStringList& args);
int Cells(const QStringList& args);
int Import(const QStringList& args);
int Template(const QStringList& args);

// The import's usage with every option, for --help.
QString ImportUsage();

}  // namespace cli

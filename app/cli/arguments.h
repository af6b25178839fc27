#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cli {

// The first argument a command cannot take, in the order typed.
struct ArgumentFault {
    enum class Kind { UnknownOption, MissingValue, UnexpectedValue };
    Kind kind;
    // As typed, without its "=value".
    QString argument;
    // As typed, whole.
    QString typed;
};

// Parses the arguments after the command's name with the command's options
// ("--name value" or "--name=value"; "--" ends the options). The parser's
// own messages are English and name no order, so a failure is returned as
// the first argument at fault, for the command to say in its own words.
std::optional<ArgumentFault> ParseArguments(QCommandLineParser& parser,
                                            const QList<QCommandLineOption>& options,
                                            const QStringList& args);

// The usage lines of options: "  --name VALUE" padded to a column, then the
// description.
QString OptionLines(const QList<QCommandLineOption>& options);

}  // namespace cli

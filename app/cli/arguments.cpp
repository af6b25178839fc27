/*
 * Parses a command's arguments with QCommandLineParser and, when the parser refuses them, walks
 * them again to name the first argument at fault, and also formats option usage lines.
 * ParseArguments registers the options on the caller's parser, then parses with an empty first
 * entry. Only on failure does it call FirstFault, which repeats the parser's rules: long options
 * only, "=value" or a following value, and "--" ending the options. OptionLines uses the same
 * option list, so the usage text and parsing stay in step.
 */
#include "app/cli/arguments.h"

namespace cli {

namespace {

// Where the descriptions start in the usage lines.
constexpr qsizetype kDescriptionColumn = 30;

// Matches any of the option's names, given without dashes; the returned pointer points into the
// caller's list and is valid only while that list lives.
const QCommandLineOption* FindOption(const QList<QCommandLineOption>& options,
                                     const QString& name) {
    for (const QCommandLineOption& option : options) {
        if (option.names().contains(name)) return &option;
    }
    return nullptr;
}

// Walks the arguments as the parser does and names the first it refused.
ArgumentFault FirstFault(const QList<QCommandLineOption>& options, const QStringList& args,
                         const QStringList& unknownNames) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Everything after "--" is positional, so nothing there can be at fault.
        if (arg == u"--") break;
        // Positional arguments and a lone "-" are not options and are skipped.
        if (!arg.startsWith(u'-') || arg == u"-") continue;
        const qsizetype equals = arg.indexOf(u'=');
        const QString spelled = equals < 0 ? arg : arg.left(equals);
        const QCommandLineOption* option =
            spelled.startsWith(u"--") ? FindOption(options, spelled.mid(2)) : nullptr;
        if (!option) return {ArgumentFault::Kind::UnknownOption, spelled, arg};
        const bool takesValue = !option->valueName().isEmpty();
        if (takesValue && equals < 0) {
            // The value is the next argument; "++i" consumes it, so in "--rows --x" the "--x" is
            // taken as the value and is not checked as an option.
            if (i + 1 >= args.size()) return {ArgumentFault::Kind::MissingValue, spelled, arg};
            ++i;
        } else if (!takesValue && equals >= 0) {
            return {ArgumentFault::Kind::UnexpectedValue, spelled, arg};
        }
    }
    // Reached only if the walk finds nothing although the parser refused; the parser's first
    // unknown name is reported with "--" prepended, and with no names just "--".
    const QString name = unknownNames.isEmpty() ? QString() : unknownNames.constFirst();
    return {ArgumentFault::Kind::UnknownOption, QStringLiteral("--") + name,
            QStringLiteral("--") + name};
}

}  // namespace

std::optional<ArgumentFault> ParseArguments(QCommandLineParser& parser,
                                            const QList<QCommandLineOption>& options,
                                            const QStringList& args) {
    parser.addOptions(options);
    // The parser skips the first entry, the program's name.
    if (parser.parse(QStringList{QString()} + args)) return std::nullopt;
    return FirstFault(options, args, parser.unknownOptionNames());
}

QString OptionLines(const QList<QCommandLineOption>& options) {
    QString lines;
    for (const QCommandLineOption& option : options) {
        // Only the first name is shown.
        QString head = QStringLiteral("  --") + option.names().constFirst();
        if (!option.valueName().isEmpty()) head += u' ' + option.valueName();
        // Pads the head to 29 characters and adds one space, so descriptions start at column 30; a
        // longer head is not cut, and its description follows after the single space.
        lines += head.leftJustified(kDescriptionColumn - 1) + u' ' + option.description() + u'\n';
    }
    return lines;
}

}  // namespace cli

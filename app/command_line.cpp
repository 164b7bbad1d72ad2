/*
 * Turns the arguments into either a CommandLine to run or an EarlyExit with a text and a status.
 * Parse errors, surplus arguments and an empty folder are refused before help is answered, and the
 * rules for --keep are checked after it. So --help with a stray argument gives 2, while --help
 * with a lone --keep 3 gives 0. Refusals carry their reason followed by the usage text.
 */
#include "app/command_line.h"

#include "app/backup_command.h"
#include "backup/backup.h"
#include "core/config.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace zembra {
namespace {

// Without an application object Qt cannot know the program's name.
QString usage(const QCommandLineParser& parser) {
    return parser.helpText().replace(QStringLiteral("<executable_name>"), config::APP_NAME);
}

// A count of copies: decimal digits only (no sign, no blanks), at least 1.
std::optional<int> count_of(const QString& text) {
    // toInt alone would also take a sign, as in "+3", so the digits are checked separately. "007"
    // gives 7 and "0" is refused by the lower bound; "99999999999" matches the pattern but
    // overflows int, which clears ok.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
    bool ok = false;
    const int count = text.toInt(&ok);
    if (!digits.match(text).hasMatch() || !ok || count < 1) return std::nullopt;
    return count;
}

}  // namespace

std::variant<CommandLine, EarlyExit> parse_command_line(const QStringList& arguments,
                                                        const QString& default_data_dir) {
    QCommandLineParser parser;
    parser.setApplicationDescription(config::APP_NAME);
    const QCommandLineOption help = parser.addHelpOption();
    // The default value lets parser.value(data_dir) be read below without asking whether the
    // option was given.
    const QCommandLineOption data_dir(QStringLiteral("data-dir"),
                                      QStringLiteral("Data folder of this run"),
                                      QStringLiteral("folder"), default_data_dir);
    parser.addOption(data_dir);
    const QCommandLineOption smoke_test(
        QStringLiteral("smoke-test"),
        QStringLiteral("Run isolated automated UI acceptance test and save evidence"),
        QStringLiteral("folder"));
    parser.addOption(smoke_test);
    const QCommandLineOption backup(QStringLiteral("backup"), BACKUP_HELP);
    parser.addOption(backup);
    const QCommandLineOption keep(QStringLiteral("keep"), KEEP_HELP, QStringLiteral("N"));
    parser.addOption(keep);
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("With --backup: folder of the new backup"),
                                 QStringLiteral("[FOLDER]"));
    if (!parser.parse(arguments)) return EarlyExit{2, parser.errorText() + u'\n' + usage(parser)};
    const QStringList positional = parser.positionalArguments();
    // A folder is accepted only together with --backup. For "--backup a b" one is allowed, and the
    // message names just "b".
    const qsizetype allowed = parser.isSet(backup) ? 1 : 0;
    if (positional.size() > allowed)
        return EarlyExit{2, QStringLiteral("Unexpected argument: ") +
                                positional.mid(allowed).join(u' ') + u'\n' + usage(parser)};
    // An empty folder is a script's unset variable, not a wish to write into the working folder.
    if (!positional.isEmpty() && positional.first().isEmpty())
        return EarlyExit{2, QStringLiteral("Empty FOLDER for --backup\n") + usage(parser)};
    if (parser.isSet(help)) return EarlyExit{0, usage(parser)};
    if (parser.isSet(keep) && !parser.isSet(backup))
        return EarlyExit{2, QStringLiteral("--keep without --backup\n") + usage(parser)};
    // Without --keep the default count is used, so an empty result can only mean that the given
    // value was refused.
    const std::optional<int> kept =
        parser.isSet(keep) ? count_of(parser.value(keep)) : std::optional(MAX_AUTO_DB_BACKUPS);
    if (!kept)
        return EarlyExit{2, QStringLiteral("--keep needs a whole number of at least 1, not: ") +
                                parser.value(keep) + u'\n' + usage(parser)};
    CommandLine line{parser.value(data_dir)};
    if (parser.isSet(smoke_test)) line.smoke_test = parser.value(smoke_test);
    // No FOLDER becomes an empty optional, which is different from the empty string refused above.
    if (parser.isSet(backup))
        line.backup = BackupRequest{
            positional.isEmpty() ? std::nullopt : std::optional(positional.first()), *kept};
    return line;
}

}  // namespace zembra

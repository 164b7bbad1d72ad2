#include "app/command_line.h"

#include "core/config.h"

#include <QCommandLineParser>

namespace zembra {
namespace {

// Without an application object Qt cannot know the program's name.
QString usage(const QCommandLineParser& parser) {
    return parser.helpText().replace(QStringLiteral("<executable_name>"), config::APP_NAME);
}

}  // namespace

std::variant<CommandLine, EarlyExit> parse_command_line(const QStringList& arguments,
                                                        const QString& default_data_dir) {
    QCommandLineParser parser;
    parser.setApplicationDescription(config::APP_NAME);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption data_dir(QStringLiteral("data-dir"),
                                      QStringLiteral("Data folder of this run"),
                                      QStringLiteral("folder"), default_data_dir);
    parser.addOption(data_dir);
    const QCommandLineOption smoke_test(
        QStringLiteral("smoke-test"),
        QStringLiteral("Run isolated automated UI acceptance test and save evidence"),
        QStringLiteral("folder"));
    parser.addOption(smoke_test);
    if (!parser.parse(arguments))
        return EarlyExit{2, parser.errorText() + u'\n' + usage(parser)};
    if (!parser.positionalArguments().isEmpty())
        return EarlyExit{2, QStringLiteral("Unexpected argument: ") +
                                parser.positionalArguments().join(u' ') + u'\n' +
                                usage(parser)};
    if (parser.isSet(help)) return EarlyExit{0, usage(parser)};
    CommandLine parsed{parser.value(data_dir)};
    if (parser.isSet(smoke_test)) parsed.smoke_test = parser.value(smoke_test);
    return parsed;
}

}  // namespace zembra

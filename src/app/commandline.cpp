/*
 * Turns the program's arguments into a CommandLine with QCommandLineParser, which offers only -h,
 * -v and file names. A parse error, help or version sets run to false and fills err or out;
 * otherwise the file names become absolute, cleaned paths.
 */
#include "app/commandline.h"

#include "app/kit/globals.h"
#include "app/kit/version.h"

#include <QCommandLineParser>
#include <QDir>

CommandLine ReadCommandLine(const QStringList &arguments, const QString &workingFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A piano on your desktop: 41 keys played with the mouse, the computer\n"
        "keyboard or a MIDI keyboard, a Note View that writes down, plays back and\n"
        "exports what you play, and a Record Control that records the piano or\n"
        "your computer's sound."));
    // Qt's own help option would offer Qt's own options too, which this
    // program does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and end."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("A note file (*.nte) to open in the Note View, at the caret in place of the selection, as its "
                       "Open button does. Several files open one after the other. If Ondavel runs already, it "
                       "takes the files and this start ends."),
        QStringLiteral("[FILE...]"));

    CommandLine line;
    // The usage text is taken once, so a parse error and --help print the same text.
    const QString usage = parser.helpText();
    if (!parser.parse(arguments)) {
        line.run = false;
        // A bad option ends with 2 and the usage on stderr; help and version leave exitCode at 0.
        line.exitCode = 2;
        line.err = QStringLiteral("ondavel: ") + parser.errorText() + QLatin1Char('\n') + usage;
        return line;
    }
    // Help is checked before version, so "-h -v" prints only the help.
    if (parser.isSet(help)) {
        line.run = false;
        line.out = usage;
        return line;
    }
    if (parser.isSet(version)) {
        line.run = false;
        line.out = kProgramTitle + QLatin1Char(' ') + QLatin1String(kProgramVersion) + QLatin1Char('\n');
        return line;
    }
    const QDir here(workingFolder);
    // For example, with workingFolder "/home/a" the argument "../b/x.nte" becomes
    // "/home/a/../b/x.nte" and then "/home/b/x.nte"; an absolute argument is only cleaned. Order
    // and duplicates are kept as given.
    for (const QString &file : parser.positionalArguments())
        line.files << QDir::cleanPath(here.absoluteFilePath(file));
    return line;
}

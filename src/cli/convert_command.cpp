// wendrake-cli convert: batches of files and folders over the window's engine, several files at
// once, with one progress line for the whole batch.
#include "cli_common.h"
#include "command_line.h"
#include "encoder_options.h"
#include "format_options.h"

#include "core/batch/batch_model.h"
#include "core/batch/batch_planning.h"
#include "core/batch/batch_progress.h"
#include "core/batch/folder_sources.h"
#include "core/tags/cue_sheet.h"
#include "core/batch/listed_items.h"
#include "core/batch/listed_sources.h"
#include "core/batch/listed_tracks.h"
#include "core/batch/name_pattern.h"
#include "core/settings/settings.h"
#include "core/batch/source_search.h"
#include "core/batch/targets.h"
#include "core/audio/audio_kinds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <malloc.h>
#include <memory>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Source {
    QString path;
    QString targetFolder;  // empty: the stored output options decide
    QString outputFolder;  // --output-dir, below which a naming pattern alone decides
    std::shared_ptr<const CueTrack> track = {};  // a track of the album image at path
    QString shown = {};                          // how a track is named in messages
};

// Holds what the gathering of paths failed on or skipped; the batch's own counts are added once it
// has ended.
struct Counts {
    int converted = 0;
    int failed = 0;
    int skipped = 0;
};

// Shows the batch on the terminal as the model tells it: the progress line and a line per file
// that failed or was skipped. Nobody is asked: the options said beforehand whether existing
// targets are replaced, so a question is only ever answered by keeping them all.
class BatchTerminal : private BatchQuestions {
public:
    BatchTerminal(BatchModel& model, ProgressLine& line, bool quiet) : m_model(model), m_line(line)
    {
        model.SetQuestions(this);
        QObject::connect(&model, &BatchModel::EntryNoted, &m_loop, [this, quiet](EntryId id, const RunNote& note) {
            if (!quiet || note.kind == RunNote::Kind::Warning)
                PrintNote(m_model.SourceOf(id), note);
        });
        m_clock.start();
        QObject::connect(&model, &BatchModel::BatchProgressed, &m_loop, [this] { ShowProgress(); });
        QObject::connect(&model, &BatchModel::EntryFailed, &m_loop, [this](EntryId id, const QString& reason) {
            // Most reasons name their file already ("Cannot read the WAV file x.wav: …").
            const QString source = m_model.SourceOf(id);
            PrintError(reason.contains(source) ? reason : QStringLiteral("%1: %2").arg(source, reason));
        });
        QObject::connect(&model, &BatchModel::EntrySkipped, &m_loop,
                         [](EntryId, const QString& target, SkipReason why) {
                             // A source of the batch is never replaced, --overwrite or not.
                             PrintError(why == SkipReason::TargetIsSource
                                            ? QStringLiteral("skipped %1: it is also a source of this batch, and "
                                                             "no target replaces one (--overwrite writes the "
                                                             "next free name, such as %2)")
                                                  .arg(target, NumberedName(target, 2))
                                            : QStringLiteral("skipped %1: it exists (--overwrite replaces it)")
                                                  .arg(target));
                         });
        QObject::connect(&model, &BatchModel::BatchFinished, &m_loop, &QEventLoop::quit);
    }

    ~BatchTerminal() override { m_model.SetQuestions(nullptr); }

    // Handles events until BatchFinished arrives. Call it only after a successful Start(), as
    // nothing else here quits the loop.
    void Wait() { m_loop.exec(); }

private:
    void AskOverwrite(const OverwriteRequest& request) override
    {
        m_model.AnswerOverwrite(request.entry, OverwriteAnswer::NoToAll);
    }
    void OverwriteWithdrawn() override {}

    // With 3 files done, a call 40 ms after the last drawing returns at once and one after 100 ms
    // draws; when the count goes to 4 it draws whatever the time. The shown count starts at -1, so
    // the first call draws.
    void ShowProgress()
    {
        const BatchProgress& progress = *m_model.Progress();
        // Ten lines a second are plenty; a finished file shows at once.
        if (progress.FilesDone() == m_shownFilesDone && m_sinceShown.isValid() && m_sinceShown.elapsed() < 100)
            return;
        m_shownFilesDone = progress.FilesDone();
        m_sinceShown.start();
        QString text = QStringLiteral("%1/%2 files, %3%")
                           .arg(progress.FilesDone())
                           .arg(progress.FileCount())
                           .arg(progress.Percent());
        // The elapsed time runs from this object's construction, in seconds. Without an estimate
        // the text ends at the percentage.
        if (const auto left = progress.SecondsLeft(double(m_clock.elapsed()) / 1000.0))
            text += QStringLiteral(", %1 left").arg(ClockText(*left));
        m_line.Show(text);
    }

    BatchModel& m_model;
    ProgressLine& m_line;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceShown;
    int m_shownFilesDone = -1;
    QEventLoop m_loop;
};

// The paths of --files-from: one a line, or NUL-separated. Read as it comes, so that a FIFO or a
// terminal works as long as someone feeds it, but never past PATH_MAX bytes without the end of a
// path (no path is longer, and /dev/zero would grow without bound).
Result<QStringList> ReadFileList(const QString& name, bool nulSeparated)
{
    const auto fails = [](QString why) { return Result<QStringList>::Failed(std::move(why)); };
    QFile file;
    const bool opened = name == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(name), file.open(QIODevice::ReadOnly));
    if (!opened)
        return fails(QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
    const char separator = nulSeparated ? '\0' : '\n';
    QStringList paths;
    QByteArray item;
    qsizetype sinceLastPath = 0;  // empty lines count too: `yes ''` never ends either
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const qint64 got = file.read(buffer.data(), qint64(buffer.size()));
        if (got < 0)
            return fails(QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
        if (got == 0)
            break;
        for (const char* p = buffer.data(); p < buffer.data() + got;) {
            const char* end = buffer.data() + got;
            const auto* stop = static_cast<const char*>(std::memchr(p, separator, size_t(end - p)));
            const qsizetype taken = (stop ? stop + 1 : end) - p;
            item.append(p, (stop ? stop : end) - p);
            sinceLastPath += taken;
            p += taken;
            if (sinceLastPath > PATH_MAX)
                return fails(QStringLiteral("%1 is not a list of paths: no path ends within %2 bytes, "
                                            "the longest a path can be")
                                 .arg(name)
                                 .arg(PATH_MAX));
            if (!stop)
                break;
            if (!nulSeparated)
                item.replace('\r', QByteArray());
            if (!item.isEmpty()) {
                paths << QFile::decodeName(item);
                sinceLastPath = 0;
            }
            item.clear();
        }
    }
    if (!nulSeparated)
        item.replace('\r', QByteArray());
    if (!item.isEmpty())
        paths << QFile::decodeName(item);
    return paths;
}

// --delete-originals takes an optional value, which the parser cannot say: its "=" forms are
// taken out of args here. Nothing when none is given, the value otherwise.
std::optional<QString> TakeDeleteOriginalsValue(QStringList& args)
{
    const QString prefix = QStringLiteral("--delete-originals=");
    std::optional<QString> value;
    // Stops at "--", after which everything is an operand, even a file whose name looks like this
    // option. The bare --delete-originals is left in args for the parser.
    for (qsizetype i = 0; i < args.size() && args[i] != QLatin1String("--");) {
        if (args[i].startsWith(prefix)) {
            // The next argument moves into place i, so the index stays. Of several values the last
            // one wins.
            value = args.takeAt(i).mid(prefix.size());
            continue;
        }
        ++i;
    }
    return value;
}

}  // namespace

int RunConvert(QStringList args)
{
    CommandLine command(
        QStringLiteral("convert"),
        QStringLiteral(
            "Converts files and folders (searched recursively) several at a time: MP3s become WAVs, "
            "the rest MP3s (or what --to asks for), named as the window names them. Existing targets are skipped unless "
            "--overwrite; a summary line ends the run."));
    QCommandLineParser& parser = command.Parser();
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("Make only files of this format: MP3, FLAC, Opus, Ogg Vorbis or WAV "
                                               "(every source but a WAV decoded). A source already in it is "
                                               "copied unless --reencode."),
                                QStringLiteral("mp3|flac|opus|ogg|wav"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Files converted at once; 0 is one per processor core "
                                                 "(default: the saved setting)."),
                                  QStringLiteral("N"));
    const QCommandLineOption outputDir(
        QStringLiteral("output-dir"),
        QStringLiteral("Write the targets here, keeping the tree below each folder "
                       "given, unless a --name pattern names them (default: the saved output folder setting)."),
        QStringLiteral("DIR"));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"),
                                       QStringLiteral("Replace existing targets."));
    const QCommandLineOption deleteOriginals(
        QStringLiteral("delete-originals"),
        QStringLiteral("After the whole batch, move each source whose conversion "
                       "succeeded and whose output checks out to the Trash, unless it is cut short or "
                       "changed during the batch; where no Trash can "
                       "be made it stays, and is named on standard error. "
                       "--delete-originals=permanent deletes such sources for good instead."));
    const QCommandLineOption filesFrom(
        QStringLiteral("files-from"),
        QStringLiteral("Read more paths from FILE (- for standard input), one a "
                       "line."),
        QStringLiteral("FILE"));
    const QCommandLineOption nul(QStringLiteral("0"),
                                 QStringLiteral("The paths of --files-from are separated by NUL characters "
                                                "(as find -print0 writes them)."));
    const QCommandLineOption noTags = NoTagsOption();
    const QCommandLineOption verbose(
        QStringLiteral("verbose"), QStringLiteral("Print the decoder's diagnostic lines on standard error."));
    const QCommandLineOption name(
        QStringLiteral("name"),
        QStringLiteral("Name the targets by their tags, e.g. '{artist}/{album}/{track:02} - {title}' "
                       "(fields: artist, albumartist, album, title, track, disc, year, genre; "
                       "{albumartist|artist} takes the first that has a value, {album|Unknown album} ends in "
                       "a text; a slash makes a folder; the pattern alone names the path below the output "
                       "folder; a file without a tag the pattern uses keeps its own name, with a warning; "
                       "default: the saved setting). An empty PATTERN keeps the sources' names."),
        QStringLiteral("PATTERN"));
    const QCommandLineOption copyCover(
        QStringLiteral("copy-cover"),
        QStringLiteral("Copy each source folder's cover image (cover.jpg, folder.png, ...) beside its targets "
                       "when they get a folder of their own (a --name pattern's folders, a kept tree)."));
    const QCommandLineOption quiet = QuietOption();
    for (const QCommandLineOption& option :
         {to, jobs, outputDir, overwrite, deleteOriginals, filesFrom, nul, noTags, verbose, quiet, name, copyCover})
        parser.addOption(option);
    const EncoderOptions encoderOptions(parser);
    const FormatOptions formatOptions(parser);
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Files or folders."),
                                 QStringLiteral("PATH..."));
    QStringList rest = std::move(args);
    const std::optional<QString> removal = TakeDeleteOriginalsValue(rest);
    if (const auto done = command.Parse(rest))
        return *done;
    rest = QStringList();  // the parser has them
    if (removal && *removal != QLatin1String("permanent") && *removal != QLatin1String("trash"))
        return command.UsageError(QStringLiteral("--delete-originals takes =trash or =permanent"));
    const bool removeOriginals = parser.isSet(deleteOriginals) || removal.has_value();
    const OriginalRemoval how = removal && *removal == QLatin1String("permanent") ? OriginalRemoval::Permanently
                                                                                  : OriginalRemoval::ToTrash;

    ConvertTo direction = ConvertTo::Auto;
    if (parser.isSet(to)) {
        const std::optional<Conversion> format = ConversionNamed(parser.value(to));
        if (!format)
            return command.UsageError(QStringLiteral("--to takes mp3, flac, opus, ogg or wav"));
        direction = DirectionOf(*format);
    }
    CreateSettingsKey();
    const OutputSettings options = LoadOutputOptions().ValueOr(OutputSettings());
    int workers = options.WorkerCount();
    if (parser.isSet(jobs)) {
        bool ok = false;
        const int n = parser.value(jobs).toInt(&ok);
        if (!ok || n < 0)
            return command.UsageError(QStringLiteral("--jobs takes a number, 0 for one per processor core"));
        workers = WorkerCountFor(n);
    }
    EncoderSettings config = LoadEncoderSettings().ValueOr(EncoderSettings());
    if (const Result<void> applied = encoderOptions.ApplyTo(config); !applied)
        return command.UsageError(applied.Reason());
    if (const Result<void> applied = formatOptions.ApplyTo(config); !applied)
        return command.UsageError(applied.Reason());
    if (parser.isSet(name) && !parser.value(name).isEmpty())
        if (const Result<void> usable = CheckNamePattern(parser.value(name)); !usable)
            return command.UsageError(usable.Reason());
    if (parser.isSet(nul) && !parser.isSet(filesFrom))
        return command.UsageError(QStringLiteral("-0 goes with --files-from"));
    QStringList paths = parser.positionalArguments();
    if (parser.isSet(filesFrom)) {
        const Result<QStringList> listed = ReadFileList(parser.value(filesFrom), parser.isSet(nul));
        if (!listed) {
            PrintError(listed.Reason());
            return kExitFailed;
        }
        paths << *listed;
    }
    if (paths.isEmpty())
        return command.UsageError(QStringLiteral("convert takes one or more files or folders"));
    // What the batch takes of the options, read now: the parser lets go of the paths once they
    // are listed.
    const bool replace = parser.isSet(overwrite);
    const bool copyTags = CopyTagsWanted(parser);
    const bool replayGain = encoderOptions.ReplayGainWanted();
    const auto id3v2Version = encoderOptions.Id3v2VersionWanted();
    const std::optional<QString> pattern = parser.isSet(name) ? std::optional(parser.value(name)) : std::nullopt;
    const bool withCover = parser.isSet(copyCover);
    const bool diagnostics = parser.isSet(verbose);
    const bool quietly = parser.isSet(quiet);

    TerminalServices services(false);  // the log file keeps the details; a failure gets one line
    const QString out =
        parser.isSet(outputDir) ? QFileInfo(parser.value(outputDir)).absoluteFilePath() : QString();
    // Where the stored options send the targets; a folder search never takes its files either.
    const QString storedOutput = options.OutputOpt() == kOutputToFolder ? options.OutputPath() : QString();
    Counts counts;
    // A target never takes the place of a source of this batch (a.mp3 → a.wav beside the a.wav
    // that becomes a.mp3, however either path is spelled): it is skipped, or with --overwrite
    // gets the next free name instead. MP3s are decoded first, then the rest encoded.
    // A file named twice, however spelled, is converted once; names that differ only in case
    // are two files.
    BatchModel model;
    // A batch of many files keeps one record a file only where originals are to be removed.
    model.SetKeepConverted(removeOriginals);
    // Each file is listed as it is found, compactly, and made a plan item (and told by the model)
    // only as its run takes it: nothing of a large batch is held a file beyond a few bytes.
    auto items = std::make_shared<ListedItems>();
    auto listing = std::make_unique<ListedSources>();
    const auto add = [&](const Source& source) {
        const QString& listedAs = source.track ? source.shown : source.path;
        const std::optional<Conversion> conversion = ConversionFor(source.path, direction);
        if (conversion && listing->Add(listedAs))
            items->Add(source.path, *conversion, source.targetFolder, source.outputFolder, source.track,
                       source.shown);
    };
    // A sheet lists as its tracks, each cut from its image.
    auto addTracks = [&](const QString& path, const Result<std::vector<ListedTrack>>& tracks) {
        if (!tracks) {
            ++counts.failed;
            PrintError(QStringLiteral("%1: %2").arg(path, tracks.Reason()));
            return;
        }
        for (const ListedTrack& listed : *tracks) {
            const QString& image = listed.track->file;
            if (!ConversionFor(image, direction)) {
                ++counts.skipped;
                PrintError(QStringLiteral("skipped %1: not a file this conversion takes").arg(image));
                continue;
            }
            add({image, out, out, listed.track, listed.listedAs});
        }
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            // Taken as they come: a folder of a million files is never held twice. Its sheets
            // split their images into tracks, as the window lists them; a sheet that cannot be
            // split loses nothing: it is warned of, and the files it names go whole.
            WalkFolderSources(
                {path, direction, out.isEmpty() ? storedOutput : out, !out.isEmpty()},
                {[&add, &out](FolderSource source) {
                     if (source.tracks.empty()) {
                         add({std::move(source.found.path), std::move(source.found.targetFolder), out});
                         return;
                     }
                     for (const ListedTrack& listed : source.tracks)
                         add({listed.track->file, source.found.targetFolder, out, listed.track, listed.listedAs});
                 },
                 [&counts](const SearchProblem& problem) {
                     ++counts.failed;
                     PrintError(QStringLiteral("%1: %2").arg(problem.shownPath, problem.reason));
                 },
                 [](const SearchProblem& sheet) {
                     PrintError(QStringLiteral("warning: %1: it cannot be split into its tracks: %2; %3")
                                    .arg(sheet.shownPath, sheet.reason,
                                         IsCueSheetName(sheet.shownPath)
                                             ? QStringLiteral("the files it names are converted whole")
                                             : QStringLiteral("it is converted whole")));
                 }});
        } else if (!info.exists()) {
            ++counts.failed;
            PrintError(QStringLiteral("%1: No such file or directory").arg(path));
        } else if (auto tracks = IsCueSheetName(path) || ConversionFor(path, direction) ? ListedTracksOf(path)
                                                                                       : std::nullopt;
                   tracks) {
            // A sheet lists as its tracks, and so does a FLAC image that carries its own.
            addTracks(path, *tracks);
        } else if (ConversionFor(path, direction)) {
            add({path, out, out});
        } else {
            ++counts.skipped;
            PrintError(QStringLiteral("skipped %1: not a file this conversion takes").arg(path));
        }
    }

    listing.reset();
    paths = QStringList();
    command.Forget();
    BatchSettings settings;
    settings.direction = direction;
    settings.options = options;
    settings.encoder = config;
    settings.workers = workers;
    BatchPlan plan = PlanListedBatch(std::move(items), std::move(settings));
    plan.options.SetPromptForOverwrite(replace ? 0 : 1);
    plan.options.SetCopyTags(copyTags ? 1 : 0);
    plan.options.SetReplayGain(replayGain ? 1 : 0);
    plan.options.SetId3v2Version(int32_t(id3v2Version));
    plan.options.SetDeleteOriginal(removeOriginals ? 1 : 0);  // targets checked
    if (pattern)
        plan.options.SetNamePattern(*pattern);
    if (withCover)
        plan.options.SetCopyCover(1);
    plan.diagnostics = diagnostics ? stderr : nullptr;  // standard output is for the summary
    // What listing took and no longer needs goes back to the system before the workers start:
    // they allocate in arenas of their own, where the pages left free here would not serve them.
    malloc_trim(0);
    // Existing targets are kept unless --overwrite; each is reported as skipped.
    ProgressLine line(QStringLiteral("Converting"));
    BatchTerminal terminal(model, line, quietly);
    if (model.Start(std::move(plan)))
        terminal.Wait();
    line.Finish();
    counts.converted += model.Counts().converted;
    counts.failed += model.Counts().failed;
    counts.skipped += model.Counts().skipped;
    std::vector<RemovalResult> removals;
    if (removeOriginals) {
        removals = model.RemoveConvertedSources(how);
        for (size_t i = 0; i < removals.size(); ++i)
            if (!removals[i].gone)
                PrintError(QStringLiteral("kept %1: %2").arg(removals[i].source, removals[i].keptBecause));
    }
    std::printf("%d converted, %d failed, %d skipped\n", counts.converted, counts.failed, counts.skipped);
    std::fflush(stdout);
    if (const QString kept = KeptOriginalsText(removals); !kept.isEmpty())
        PrintError(kept);
    return counts.failed > 0 ? kExitFailed : kExitOk;
}

// CUE sheets through libcue: the tracks of an album image, their cut points and their tags.
#include "core/tags/cue_sheet.h"

#include "core/tags/cue_text.h"
#include "core/audio/audio_source_reader.h"
#include "core/io/file.h"
#include "core/io/source_type.h"

#include <FLAC/metadata.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <memory>
#include <mutex>

extern "C" {
#include <libcue.h>
}

namespace {

// A sheet larger than this is no sheet (a whole image given by mistake, say).
constexpr qint64 kLargestSheet = 1 << 20;

struct CdDeleter {
    void operator()(Cd* cd) const { cd_delete(cd); }
};

QString Text(const char* value)
{
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

void Put(TagProperties& tags, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        tags[key] = QStringList{value};
}

// REM lines libcue does not keep (GENRE, DISCNUMBER, a DATE it missed), read from the text:
// those before the first TRACK belong to the album.
void PutAlbumRemarks(TagProperties& tags, const QString& text)
{
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("TRACK"), Qt::CaseInsensitive))
            break;
        if (!line.startsWith(QLatin1String("REM "), Qt::CaseInsensitive))
            continue;
        const QString rest = line.mid(4).trimmed();
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        if (space <= 0)
            continue;
        const QString key = rest.left(space).toUpper();
        QString value = rest.mid(space + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (key == QLatin1String("GENRE") || key == QLatin1String("DATE") || key == QLatin1String("DISCNUMBER"))
            if (!tags.contains(key))
                Put(tags, key, value);
    }
}

// "06:33:10": minutes, seconds and CD frames, as the sheet writes them.
QString CueTime(int64_t frames)
{
    return QStringLiteral("%1:%2:%3")
        .arg(frames / kCueFramesPerSecond / 60, 2, 10, QLatin1Char('0'))
        .arg(frames / kCueFramesPerSecond % 60, 2, 10, QLatin1Char('0'))
        .arg(frames % kCueFramesPerSecond, 2, 10, QLatin1Char('0'));
}

QString Decoded(const QByteArray& bytes)
{
    QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8(text);
    // Many sheets were written by programs of the Windows era in its Latin code page.
    return utf8.hasError() ? QString::fromLatin1(text) : asUtf8;
}

// Why a track of the sheet cannot be cut from its image (a cut point past its end); empty when
// every one can, so that nothing of a sheet with such a point is converted.
QString CutPastEnd(const std::vector<CueTrack>& tracks)
{
    QString openFile;
    platform::AudioSourceReader image;
    for (const CueTrack& track : tracks) {
        if (track.file != openFile) {
            openFile = track.file;
            if (!image.Open(track.file))
                return QStringLiteral("%1: %2").arg(track.file, image.ErrorText());
        }
        const int64_t frames = image.FramesStated() ? image.Frames() : -1;
        const int64_t rate = image.FileSampleRate();
        // A track's end is the next one's start, checked with that one.
        if (frames >= 0 && track.start * rate / kCueFramesPerSecond >= frames)
            return QStringLiteral("track %1 is cut at %2, past the end of %3 at %4")
                                      .arg(track.number)
                                      .arg(CueTime(track.start), track.file,
                                           CueTime(frames * kCueFramesPerSecond / rate));
    }
    return {};
}

// How many tracks each track's image holds, so that the image is known to be whole only once
// every one of them is converted.
void CountImageTracks(std::vector<CueTrack>& tracks)
{
    for (CueTrack& track : tracks)
        track.imageTracks = int(std::count_if(tracks.begin(), tracks.end(),
                                              [&track](const CueTrack& other) { return other.file == track.file; }));
}

}  // namespace

bool IsCueSheetName(const QString& path)
{
    return path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive);
}

Result<std::vector<CueTrack>> ParseCueSheet(const QByteArray& bytes, const QString& folder)
{
    using Tracks = Result<std::vector<CueTrack>>;
    const QString text = Decoded(bytes);
    if (text.contains(QChar(0)))
        return Tracks::Failed(QStringLiteral("it is no CUE sheet (it holds NUL bytes)"));
    // libcue is given only lines it reads without a complaint (it prints each one on standard
    // error); what is wrong with the sheet is said here, in our words.
    const Result<QByteArray> clean = CleanCueText(text);
    if (!clean)
        return Tracks::Failed(clean.Reason());
    // libcue's parser keeps its state in globals: one sheet at a time, in whatever thread, and
    // the lock is held until its result is deleted.
    static std::mutex libcueMutex;
    const std::lock_guard lock(libcueMutex);
    const std::unique_ptr<Cd, CdDeleter> cd(cue_parse_string(clean->constData()));
    if (!cd)
        return Tracks::Failed(QStringLiteral("it is no CUE sheet libcue can read"));
    const int count = cd_get_ntrack(cd.get());
    if (count < 1)
        return Tracks::Failed(QStringLiteral("the sheet names no track"));

    TagProperties album;
    if (const Cdtext* cdtext = cd_get_cdtext(cd.get())) {
        Put(album, QStringLiteral("ALBUM"), Text(cdtext_get(PTI_TITLE, cdtext)));
        Put(album, QStringLiteral("ALBUMARTIST"), Text(cdtext_get(PTI_PERFORMER, cdtext)));
        Put(album, QStringLiteral("ARTIST"), Text(cdtext_get(PTI_PERFORMER, cdtext)));
        Put(album, QStringLiteral("COMPOSER"), Text(cdtext_get(PTI_SONGWRITER, cdtext)));
        Put(album, QStringLiteral("GENRE"), Text(cdtext_get(PTI_GENRE, cdtext)));
    }
    if (Rem* rem = cd_get_rem(cd.get()))
        Put(album, QStringLiteral("DATE"), Text(rem_get(REM_DATE, rem)));
    PutAlbumRemarks(album, text);

    std::vector<CueTrack> tracks;
    long previousStart = -1;  // the INDEX 01 of the track before, as the sheet gives it
    for (int i = 1; i <= count; ++i) {
        const Track* track = cd_get_track(cd.get(), i);
        if (!track)
            return Tracks::Failed(QStringLiteral("track %1 of the sheet cannot be read").arg(i));
        CueTrack cut;
        cut.number = i;
        const QString file = Text(track_get_filename(track));
        if (file.isEmpty())
            return Tracks::Failed(QStringLiteral("track %1 names no FILE").arg(i));
        cut.file = QDir::cleanPath(QDir(folder).absoluteFilePath(file));
        const long start = track_get_start(track);
        if (start < 0)
            return Tracks::Failed(QStringLiteral("track %1 has no INDEX 01").arg(i));
        // The first track of an image starts at its very beginning, so that nothing is lost.
        const bool firstOfFile = tracks.empty() || tracks.back().file != cut.file;
        cut.start = firstOfFile ? 0 : start;
        if (!firstOfFile) {
            if (start <= previousStart)
                return Tracks::Failed(
                    QStringLiteral("track %1 starts at or before track %2 (INDEX 01)").arg(i).arg(i - 1));
            tracks.back().end = cut.start;
        }
        previousStart = start;
        cut.tags = album;
        if (const Cdtext* cdtext = track_get_cdtext(track)) {
            Put(cut.tags, QStringLiteral("TITLE"), Text(cdtext_get(PTI_TITLE, cdtext)));
            Put(cut.tags, QStringLiteral("ARTIST"), Text(cdtext_get(PTI_PERFORMER, cdtext)));
            Put(cut.tags, QStringLiteral("COMPOSER"), Text(cdtext_get(PTI_SONGWRITER, cdtext)));
        }
        Put(cut.tags, QStringLiteral("ISRC"), Text(track_get_isrc(track)));
        Put(cut.tags, QStringLiteral("TRACKNUMBER"), QStringLiteral("%1/%2").arg(i).arg(count));
        tracks.push_back(std::move(cut));
    }
    CountImageTracks(tracks);
    return tracks;
}

Result<std::vector<CueTrack>> ReadCueSheet(const QString& path)
{
    using Tracks = Result<std::vector<CueTrack>>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Tracks::Failed(file.errorString());
    if (file.size() > kLargestSheet)
        return Tracks::Failed(QStringLiteral("it is too large for a CUE sheet"));
    Tracks tracks = ParseCueSheet(file.read(kLargestSheet), QFileInfo(path).absolutePath());
    if (!tracks)
        return tracks;
    for (const CueTrack& track : *tracks) {
        // Only a regular file is cut: opening a FIFO would wait for a writer.
        if (const QString kind = platform::SpecialFileKind(track.file); !kind.isEmpty())
            return Tracks::Failed(
                QStringLiteral("the file it names, %1, is not a regular file but %2").arg(track.file, kind));
        if (!QFileInfo(track.file).isFile())
            return Tracks::Failed(QStringLiteral("the file it names, %1, is missing").arg(track.file));
    }
    if (const QString problem = CutPastEnd(*tracks); !problem.isEmpty())
        return Tracks::Failed(problem);
    return tracks;
}

namespace {

struct BlockDeleter {
    void operator()(FLAC__StreamMetadata* block) const { FLAC__metadata_object_delete(block); }
};
using MetadataBlock = std::unique_ptr<FLAC__StreamMetadata, BlockDeleter>;

// The blocks of a FLAC file that can carry its sheet. libFLAC's block iterator seeks past the
// others, where its FLAC__metadata_get_* calls read every block up to the audio, pictures and
// all; a folder listing asks this of every FLAC.
struct SheetBlocks {
    MetadataBlock streamInfo;
    MetadataBlock comments;
    MetadataBlock cueSheet;
};

SheetBlocks ReadSheetBlocks(const QString& flac)
{
    SheetBlocks blocks;
    const std::unique_ptr<FLAC__Metadata_SimpleIterator, decltype(&FLAC__metadata_simple_iterator_delete)> it(
        FLAC__metadata_simple_iterator_new(), &FLAC__metadata_simple_iterator_delete);
    if (!it || !FLAC__metadata_simple_iterator_init(it.get(), QFile::encodeName(flac).constData(), true, false))
        return blocks;
    do {
        MetadataBlock* wanted = nullptr;
        switch (FLAC__metadata_simple_iterator_get_block_type(it.get())) {
        case FLAC__METADATA_TYPE_STREAMINFO: wanted = &blocks.streamInfo; break;
        case FLAC__METADATA_TYPE_VORBIS_COMMENT: wanted = &blocks.comments; break;
        case FLAC__METADATA_TYPE_CUESHEET: wanted = &blocks.cueSheet; break;
        default: break;
        }
        if (wanted && !*wanted)
            wanted->reset(FLAC__metadata_simple_iterator_get_block(it.get()));
    } while (FLAC__metadata_simple_iterator_next(it.get()));
    return blocks;
}

// The CUESHEET block's audio tracks (the lead-out left out), cut at each INDEX 01; offsets are in
// samples, whole CD frames on a CD rip.
std::optional<Result<std::vector<CueTrack>>> CueSheetBlock(const QString& flac, const SheetBlocks& blocks)
{
    using Tracks = Result<std::vector<CueTrack>>;
    if (!blocks.cueSheet)
        return std::nullopt;
    if (!blocks.streamInfo || blocks.streamInfo->data.stream_info.sample_rate == 0)
        return Tracks::Failed(QStringLiteral("its STREAMINFO cannot be read"));
    const int64_t rate = blocks.streamInfo->data.stream_info.sample_rate;
    const FLAC__StreamMetadata_CueSheet& sheet = blocks.cueSheet->data.cue_sheet;
    std::vector<CueTrack> tracks;
    for (uint32_t i = 0; i < sheet.num_tracks; ++i) {
        const FLAC__StreamMetadata_CueSheet_Track& track = sheet.tracks[i];
        if (track.number == 0 || track.number > 99 || track.type != 0)
            continue;  // the lead-out, or data
        int64_t start = int64_t(track.offset);
        for (uint32_t j = 0; j < track.num_indices; ++j)
            if (track.indices[j].number == 1)
                start += int64_t(track.indices[j].offset);
        CueTrack cut;
        cut.number = int(tracks.size()) + 1;
        cut.file = flac;
        cut.start = tracks.empty() ? 0 : start * kCueFramesPerSecond / rate;
        if (!tracks.empty()) {
            if (cut.start <= tracks.back().start)
                return Tracks::Failed(QStringLiteral("track %1 of its CUESHEET starts at or before the one before").arg(cut.number));
            tracks.back().end = cut.start;
        }
        if (const QString isrc = QString::fromLatin1(track.isrc).trimmed(); !isrc.isEmpty())
            cut.tags[QStringLiteral("ISRC")] = QStringList{isrc};
        tracks.push_back(std::move(cut));
    }
    for (CueTrack& track : tracks)
        track.tags[QStringLiteral("TRACKNUMBER")] =
            QStringList{QStringLiteral("%1/%2").arg(track.number).arg(tracks.size())};
    if (tracks.size() < 2)
        return std::nullopt;
    CountImageTracks(tracks);
    if (const QString problem = CutPastEnd(tracks); !problem.isEmpty())
        return Tracks::Failed(problem);
    return Tracks(std::move(tracks));
}

// The CUESHEET comment among a FLAC file's comments.
QString CueSheetComment(const SheetBlocks& blocks)
{
    if (!blocks.comments)
        return {};
    const FLAC__StreamMetadata_VorbisComment& comments = blocks.comments->data.vorbis_comment;
    const QByteArray key = "CUESHEET=";
    for (FLAC__uint32 i = 0; i < comments.num_comments; ++i) {
        const QByteArray entry(reinterpret_cast<const char*>(comments.comments[i].entry),
                               qsizetype(comments.comments[i].length));
        if (entry.size() > key.size() && entry.left(key.size()).compare(key, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(entry.mid(key.size())).trimmed();
    }
    return {};
}

}  // namespace

std::optional<Result<std::vector<CueTrack>>> EmbeddedCueSheet(const QString& flac)
{
    using Tracks = Result<std::vector<CueTrack>>;
    // Only a regular file is looked into: opening a FIFO would wait for a writer.
    if (!platform::SpecialFileKind(flac).isEmpty() || !QFileInfo(flac).isFile()
        || platform::SniffSourceType(flac) != platform::SourceType::Flac)
        return std::nullopt;
    // A sheet's text in the tags names titles and performers; the block only cut points.
    const SheetBlocks blocks = ReadSheetBlocks(flac);
    const QString text = CueSheetComment(blocks);
    if (text.isEmpty())
        return CueSheetBlock(flac, blocks);
    Tracks tracks = ParseCueSheet(text.toUtf8(), QFileInfo(flac).absolutePath());
    if (!tracks)
        return Tracks::Failed(QStringLiteral("its CUESHEET tag: %1").arg(tracks.Reason()));
    if (tracks->size() < 2)
        return std::nullopt;
    // The sheet names the image it was written for; here that is the file itself.
    for (CueTrack& track : *tracks) {
        if (track.file != tracks->front().file)
            return Tracks::Failed(QStringLiteral("its CUESHEET tag names more than one file"));
    }
    for (CueTrack& track : *tracks)
        track.file = flac;
    if (const QString problem = CutPastEnd(*tracks); !problem.isEmpty())
        return Tracks::Failed(problem);
    return tracks;
}

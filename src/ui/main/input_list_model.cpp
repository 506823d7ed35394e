/*
 * Presents the batch model's entries as table rows and adds the texts that the batch does not
 * keep. A row number is turned into an entry id and then into the entry on each call, so no copy
 * of the list has to be kept in step. Size, time and track name are stored by id, which stays
 * right when rows move. The Add functions hand the file or track to the batch first and store its
 * texts under the id they get back.
 */
#include "ui/main/input_list_model.h"

#include "core/batch/batch_model.h"
#include "ui/main/file_entry.h"

#include <QFileInfo>

InputListModel::InputListModel(BatchModel& batch, QObject* parent)
    : FileTableModel({QStringLiteral("File Name"), QStringLiteral("Size"), QStringLiteral("Time")}, parent),
      m_batch(batch)
{
    // The rows are the batch model's entries: its word on each becomes the item model's.
    connect(&batch, &BatchModel::EntryAdding, this, [this](int row) { beginInsertRows({}, row, row); });
    // rowCount reads the batch's count directly, so the begin calls must run before the batch
    // changes its list and the end calls after it, or views would see a count that does not match
    // the announced rows.
    connect(&batch, &BatchModel::EntryAdded, this, [this] { endInsertRows(); });
    connect(&batch, &BatchModel::EntryRemoving, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(&batch, &BatchModel::EntryRemoved, this, [this](EntryId id) {
        endRemoveRows();
        m_texts.remove(id);
    });
    connect(&batch, &BatchModel::EntryChanged, this, [this](EntryId id) {
        const int row = m_batch.Row(id);
        RowsChanged(row, row);
    });
}

int InputListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_batch.Count();
}

QString InputListModel::PathAt(int row) const
{
    const BatchEntry* entry = m_batch.Entry(m_batch.IdAt(row));
    // For a track this is the image file, so all tracks of one image share a path; PlayedAs
    // returns the entry's source, which tells them apart.
    return !entry ? QString() : entry->track ? entry->track->file : entry->source;
}

QString InputListModel::PlayedAs(int row) const
{
    const BatchEntry* entry = m_batch.Entry(m_batch.IdAt(row));
    return entry ? entry->source : QString();
}

platform::PlayedPart InputListModel::PartAt(int row) const
{
    const BatchEntry* entry = m_batch.Entry(m_batch.IdAt(row));
    if (!entry || !entry->track)
        return {};
    // Start and end are counted in CUE frames, so the frame rate goes along as the unit.
    return {entry->track->start, entry->track->end, kCueFramesPerSecond};
}

EntryId InputListModel::IdAt(int row) const
{
    return m_batch.IdAt(row);
}

int InputListModel::Add(const QString& path, const QString& root, QStringList* tagErrors)
{
    // Read before the row exists, so that a view never shows it without its texts; the batch
    // model says whether it was listed already, and then the reports are not its.
    QStringList reports;
    const QString size = SizeText(path);
    const QString time = TimeText(path, &reports);
    const int row = AddListed(path, root, size, time);
    if (row >= 0 && tagErrors)
        *tagErrors << reports;
    return row;
}

int InputListModel::AddListed(const QString& path, const QString& root, const QString& size, const QString& time)
{
    const EntryId id = m_batch.Add(path, root);
    if (id == 0)
        return -1;
    // The texts can be stored only once the batch has given an id, so the row is reported as
    // changed afterwards to make the views read it again with them.
    m_texts.insert(id, Texts{Shared(size), Shared(time)});
    const int row = m_batch.Row(id);
    RowsChanged(row, row);
    return row;
}

Result<int> InputListModel::AddFile(const QString& path, const QString& root, QStringList* tagErrors)
{
    if (const auto tracks = ListedTracksOf(path)) {
        if (!*tracks)
            return Result<int>::Failed(tracks->Reason());
        return AddTracks(**tracks, root);
    }
    return Add(path, root, tagErrors);
}

int InputListModel::AddTracks(const std::vector<ListedTrack>& tracks, const QString& root)
{
    // Tracks listed already are skipped and do not count: if track 3 of 3 is in the list and the
    // other two are new, the result is the row of track 2.
    int last = -1;
    for (const ListedTrack& listed : tracks) {
        const EntryId id = m_batch.AddTrack(listed.listedAs, listed.track, root);
        if (id == 0)
            continue;
        // A negative size or length means it is not known: the size stays blank and the time shows
        // dashes.
        const QString size = listed.bytes < 0 ? QString() : BytesText(listed.bytes);
        const QString time = listed.seconds < 0 ? QStringLiteral("--:--") : SecondsText(listed.seconds);
        m_texts.insert(id, Texts{Shared(size), Shared(time), listed.name});
        last = m_batch.Row(id);
        RowsChanged(last, last);
    }
    return last;
}

QString InputListModel::Shared(const QString& text)
{
    // Returning the set's own string and not the argument is what shares the memory, since copies
    // of a QString use the same characters until one is changed.
    const auto known = m_sharedTexts.constFind(text);
    return known != m_sharedTexts.constEnd() ? *known : *m_sharedTexts.insert(text);
}

QString InputListModel::CellText(int row, int column) const
{
    const EntryId id = m_batch.IdAt(row);
    switch (column) {
    case 0: {
        // The reference keeps the temporary that value() returns alive to the end of the block. An
        // id without stored texts gives empty ones, so the file's name is shown.
        const QString& name = m_texts.value(id).name;
        return name.isEmpty() ? QFileInfo(PathAt(row)).fileName() : name;
    }
    case 1: return m_texts.value(id).size;
    case 2: return m_texts.value(id).time;
    default: return {};
    }
}

QString InputListModel::AboutText(int row) const
{
    const BatchEntry* entry = m_batch.Entry(m_batch.IdAt(row));
    if (!entry || !entry->track)
        return FileTableModel::AboutText(row);
    // The image's own size and time are not the track's: its cut points are.
    const CueTrack& track = *entry->track;
    // Whole seconds, rounded down: at CUE's 75 frames a second, 1499 frames give 19.
    const auto at = [](int64_t frames) { return SecondsText(frames / kCueFramesPerSecond); };
    // All values go into one arg call, which replaces the markers in a single pass; with chained
    // calls, a "%2" inside a file name would be taken for a marker.
    return QStringLiteral("%1\nCut from %2, %3 to %4")
        .arg(entry->source, track.file, at(track.start),
             track.end < 0 ? QStringLiteral("its end") : at(track.end));
}

RowMark InputListModel::BatchMark(int row) const
{
    const BatchEntry* entry = m_batch.Entry(m_batch.IdAt(row));
    if (!entry)
        return RowMark::None;
    // There is no default case, so that a compiler can warn when a status is added and not handled
    // here; the return below covers values outside the enum.
    switch (entry->status) {
    case EntryStatus::Listed: return RowMark::None;
    case EntryStatus::Queued: return RowMark::Queued;
    case EntryStatus::Converting: return RowMark::Converting;
    case EntryStatus::Converted: return RowMark::Converted;
    case EntryStatus::Failed: return RowMark::Failed;
    case EntryStatus::Skipped: return RowMark::Skipped;
    case EntryStatus::Stopped: return RowMark::Stopped;
    }
    return RowMark::None;
}

int InputListModel::ProgressAt(int row) const
{
    const BatchEntry* entry = m_batch.Entry(m_batch.IdAt(row));
    // The percent is passed on as it is, so a negative one reads as no progress even while
    // converting.
    return entry && entry->status == EntryStatus::Converting ? entry->percent : -1;
}

QString InputListModel::StatusText(int row) const
{
    const BatchEntry* entry = m_batch.Entry(m_batch.IdAt(row));
    if (!entry)
        return {};
    const QString notes = RunNotesText(entry->notes);
    const QString status = StatusOf(*entry);
    return notes.isEmpty() ? status : status + QLatin1Char('\n') + notes;
}

QString InputListModel::StatusOf(const BatchEntry& entry)
{
    switch (entry.status) {
    case EntryStatus::Listed: return {};
    case EntryStatus::Queued: return QStringLiteral("Queued");
    // A percent below 0 is raised to 0 for the text: -1 reads "Converting: 0%", although
    // ProgressAt returns -1 for the same entry.
    case EntryStatus::Converting: return QStringLiteral("Converting: %1%").arg(std::max(entry.percent, 0));
    case EntryStatus::Converted:
        return entry.keptBecause.isEmpty()
                   ? QStringLiteral("Converted to %1").arg(entry.target)
                   : QStringLiteral("Converted to %1\nThe original was kept: %2").arg(entry.target, entry.keptBecause);
    case EntryStatus::Failed: return QStringLiteral("Could not be converted: %1").arg(entry.reason);
    case EntryStatus::Skipped: return QStringLiteral("Skipped: %1").arg(entry.reason);
    case EntryStatus::Stopped: return QStringLiteral("Not converted: %1").arg(entry.reason);
    }
    return {};
}

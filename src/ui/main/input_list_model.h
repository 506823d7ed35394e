#pragma once

#include "core/batch/batch_entry.h"
#include "core/batch/listed_tracks.h"
#include "ui/main/file_table_model.h"

#include <QHash>
#include <QSet>

#include <vector>

class BatchModel;

/// The input list's rows: the batch model's entries with their size and playing time, read once
/// when listed, and the status the batches gave them.
class InputListModel : public FileTableModel {
    Q_OBJECT
public:
    explicit InputListModel(BatchModel& batch, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    /// The file a row reads: for a track, its album image.
    QString PathAt(int row) const override;
    /// A track plays as itself, not as its image.
    QString PlayedAs(int row) const override;
    platform::PlayedPart PartAt(int row) const override;

    /// Lists a file (found in root when a folder was added); its row, or -1 when it is listed
    /// already. The analysis' reports of MP3 tags it could not read go to tagErrors.
    int Add(const QString& path, const QString& root, QStringList* tagErrors);
    /// Lists a file whose texts were read already (by a folder listing's thread); its row, or -1
    /// when it is listed already.
    int AddListed(const QString& path, const QString& root, const QString& size, const QString& time);
    /// Lists what path lists as: the file itself, or the tracks of the album image a CUE sheet
    /// or a FLAC's own sheet cuts (AddTracks). Its last row, or -1 when all of it is listed
    /// already; the reason when its sheet cannot be used.
    Result<int> AddFile(const QString& path, const QString& root, QStringList* tagErrors);
    /// Lists the tracks of an album image (found in root when a folder was added), each a row
    /// of its own named from its sheet; the row of the last one, or -1 when every one of them
    /// is listed already.
    int AddTracks(const std::vector<ListedTrack>& tracks, const QString& root);
    BatchModel& Batch() const { return m_batch; }
    EntryId IdAt(int row) const;

protected:
    QString CellText(int row, int column) const override;
    RowMark BatchMark(int row) const override;
    int ProgressAt(int row) const override;
    QString StatusText(int row) const override;
    /// A track's: which track of which sheet, and where it is cut from its image.
    QString AboutText(int row) const override;

private:
    /// What the last batch made of an entry, without its notes.
    static QString StatusOf(const BatchEntry& entry);

    struct Texts {
        QString size;
        QString time;
        QString name = {};  // a track's, from its sheet; empty: the file's own
    };

    /// text, sharing its characters with an equal one listed before: a million entries have only
    /// a few thousand sizes and times between them.
    QString Shared(const QString& text);

    BatchModel& m_batch;
    QHash<EntryId, Texts> m_texts;
    QSet<QString> m_sharedTexts;
};

#pragma once

#include "core/audio/pcm_part.h"
#include "ui/skin/list_roles.h"
#include "ui/skin/skin_list_render.h"

#include <QAbstractTableModel>
#include <QStringList>

/// What a skinned list of files shows: a file per row with its column texts, the player's mark
/// on the row of the file it has, and what a batch made of it. The tooltip and the row's status
/// for assistive technology are built here, from what the subclass tells of a row.
class FileTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    FileTableModel(QStringList headings, QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /// The file of a row; empty when out of range.
    virtual QString PathAt(int row) const = 0;
    /// The first row of path, or -1.
    int RowOf(const QString& path) const;
    /// How the player knows what a row plays: its file, or for a track of an album image the
    /// track ("SHEET (track N)"), so that the other tracks of the image are not it.
    virtual QString PlayedAs(int row) const { return PathAt(row); }
    /// The part of the row's file it plays: the whole file, or a track's part of its image.
    virtual platform::PlayedPart PartAt(int) const { return {}; }
    /// The first row played as playedAs, or -1.
    int RowPlayedAs(const QString& playedAs) const;
    /// Marks the rows played as playedAs (PlayedAs) as the player's, with its state; an empty
    /// one clears the mark.
    void SetPlaying(const QString& playedAs, PlayingMark mark = PlayingMark::Playing);
    const QString& PlayingPath() const { return m_playingPath; }
    PlayingMark PlayingMarkShown() const { return m_playingMark; }
    /// The row's mark as drawn: a failure first, then the player's, then the batch's.
    RowMark MarkAt(int row) const;

protected:
    virtual QString CellText(int row, int column) const = 0;
    /// What a batch made of the row's file; None when no batch touched it.
    virtual RowMark BatchMark(int) const { return RowMark::None; }
    /// 0 to 100 while the row's file is converted, else -1.
    virtual int ProgressAt(int) const { return -1; }
    /// The batch's word on the row ("Converted", "Failed: reason", …); empty when none.
    virtual QString StatusText(int) const { return {}; }
    /// What the row's tooltip says of its file: its path and what it holds (EntryDetails).
    virtual QString AboutText(int row) const;
    /// Tells the views that every column of the rows changed.
    void RowsChanged(int first, int last);

private:
    QStringList m_headings;
    QString m_playingPath;
    PlayingMark m_playingMark = PlayingMark::Playing;
};

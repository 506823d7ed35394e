#pragma once

#include "core/tags/id3v1.h"
#include "core/tags/id3v2_sync.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

/// "Music Tag Editor": shows and edits the ID3v1 tag of one MP3 file, named at the top; OK writes
/// it when anything was changed, keeping its track number. A file that also has an ID3v2 tag (the
/// one players show) opens with that tag's whole values, and OK brings the fields changed here
/// into step in it.
class TagEditorDialog : public QDialog {
    Q_OBJECT
public:
    /// boxCaption captions the editor's error boxes: the main window's title, like every box.
    TagEditorDialog(const QString& path, const QString& boxCaption, QWidget* parent = nullptr);

    /// Fills the genre box with the 126 names, sorted, and selects genre g (nothing when g is
    /// outside 0 to 125).
    void FillGenreList(int g);

    QLineEdit* TitleEdit() const { return m_title; }
    QLineEdit* ArtistEdit() const { return m_artist; }
    QLineEdit* AlbumEdit() const { return m_album; }
    QLineEdit* YearEdit() const { return m_year; }
    QLineEdit* CommentEdit() const { return m_comment; }
    QComboBox* GenreBox() const { return m_genre; }
    /// False when the file could not be read; the reason was shown.
    bool Readable() const { return m_readable; }
    bool HasID3V2() const { return m_id3v2.has_value(); }

    void accept() override;

private:
    /// Shows the ID3v2 tag's values where it has them.
    void ShowID3V2Values();
    /// The fields the user changed from what the editor showed.
    ID3V2Changes ChangedFields() const;

    QString m_path;
    QString m_boxCaption;
    int m_storedGenre = 0;
    int m_storedTrack = 0;  // the ID3v1.1 track number, kept by every write
    std::optional<ID3V2Fields> m_id3v2;
    ID3V1Texts m_shown;  // the texts as the editor opened
    int m_shownGenre = -1;
    bool m_readable = false;
    QLineEdit* m_title;
    QLineEdit* m_artist;
    QLineEdit* m_album;
    QLineEdit* m_year;
    QLineEdit* m_comment;
    QComboBox* m_genre;
};

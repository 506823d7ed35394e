#pragma once

#include "id3v1.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

/// "Music Tag Editor": shows and edits the ID3v1 tag of one MP3 file; OK writes it.
class CID3Dlg : public QDialog {
    Q_OBJECT
public:
    /// boxCaption captions the editor's error boxes: the main window's title, like every box.
    CID3Dlg(const QString& path, const QString& boxCaption, QWidget* parent = nullptr);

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

    void accept() override;

private:
    QString m_path;
    QString m_boxCaption;
    int m_storedGenre = 0;
    bool m_readable = false;
    QLineEdit* m_title;
    QLineEdit* m_artist;
    QLineEdit* m_album;
    QLineEdit* m_year;
    QLineEdit* m_comment;
    QComboBox* m_genre;
};

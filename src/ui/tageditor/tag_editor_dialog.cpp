#include "ui/tageditor/tag_editor_dialog.h"

#include "core/tags/tag_writer.h"

#include "core/tags/tag_transfer.h"
#include "core/io/messagebox.h"
#include "ui/skin/plain_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLineEdit* Edit(int maxLength)
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(maxLength);
    return edit;
}

}  // namespace

TagEditorDialog::TagEditorDialog(const QString& path, const QString& boxCaption, QWidget* parent)
    : QDialog(parent), m_path(path), m_boxCaption(boxCaption), m_title(Edit(30)), m_artist(Edit(30)),
      m_album(Edit(30)), m_year(Edit(4)), m_comment(Edit(30)), m_genre(new QComboBox)
{
    setWindowTitle(QStringLiteral("Music Tag Editor"));
    m_year->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_year));
    auto* group = new QGroupBox(QStringLiteral("ID3v1"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Title"), m_title);
    form->addRow(QStringLiteral("Artist"), m_artist);
    form->addRow(QStringLiteral("Album"), m_album);
    form->addRow(QStringLiteral("Year"), m_year);
    form->addRow(QStringLiteral("Comments"), m_comment);
    form->addRow(QStringLiteral("Genre"), m_genre);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TagEditorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // Which file this is: the name, the whole path on hover.
    auto* file = new QLabel;
    SetPlainText(file, QFileInfo(path).fileName());
    file->setToolTip(PlainToolTip(path));
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    file->setAccessibleName(ShownText(QFileInfo(path).fileName()));  // a reader hears whose tags these are
    layout->addWidget(file);
    layout->addWidget(group);
    // TagLib reads an ID3v2 tag whole, inflating its compressed frames as it goes: one the scan
    // would cut is neither shown nor changed.
    const QStringList dangers = DroppedFromTags(path);
    if (!dangers.isEmpty()) {
        auto* note = new QLabel;
        SetPlainText(note, QStringLiteral("This file's ID3v2 tag is not shown and stays as it is: it holds %1.")
                               .arg(dangers.join(QStringLiteral(", "))));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    m_id3v2 = dangers.isEmpty() ? ReadID3V2(path) : std::nullopt;
    if (m_id3v2) {
        // The ID3v2 tag holds whole values; only its ID3v1 copy is cut to the fields' widths.
        for (QLineEdit* edit : {m_title, m_artist, m_album, m_comment})
            edit->setMaxLength(32767);
        auto* note =
            new QLabel(QStringLiteral("This file also has an ID3v2 tag, which players show: it is "
                                      "shown here and your changes are made in both tags."));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(buttons);

    Id3v1Fields fields;
    const Result<void> read = ReadID3V1(fields, path);
    m_readable = read.Ok();
    if (!m_readable)
        platform::ShowMessage(QStringLiteral("%1\n%2").arg(path, read.Reason()), m_boxCaption);
    const ID3V1Texts texts = TextsOf(fields);
    m_title->setText(texts.title);
    m_artist->setText(texts.artist);
    m_album->setText(texts.album);
    m_comment->setText(texts.comment);
    m_year->setText(texts.year);
    m_storedGenre = uint8_t(fields.genre);
    m_storedTrack = texts.track;
    if (m_storedTrack > 0 && !m_id3v2)
        m_comment->setMaxLength(28);  // an ID3v1.1 track number takes the comment's last two bytes
    FillGenreList(fields.genre);
    if (m_id3v2)
        ShowID3V2Values();
    m_shown = {m_title->text(), m_artist->text(), m_album->text(), m_year->text(), m_comment->text()};
    m_shownGenre = m_genre->currentIndex();
}

void TagEditorDialog::ShowID3V2Values()
{
    // Longer values are cut to the ID3v1 widths here; only fields the user changes are written
    // back, so the ID3v2 tag keeps them whole otherwise.
    const std::pair<QLineEdit*, QString> values[] = {
        {m_title, m_id3v2->title},       {m_artist, m_id3v2->artist},   {m_album, m_id3v2->album},
        {m_year, m_id3v2->year.left(4)}, {m_comment, m_id3v2->comment},
    };
    for (const auto& [edit, value] : values)
        if (!value.isEmpty())
            edit->setText(value);
    if (const int genre = GenreIndex(m_id3v2->genre); genre >= 0)
        FillGenreList(genre);
}

ID3V2Changes TagEditorDialog::ChangedFields() const
{
    ID3V2Changes changes;
    auto changed = [](const QLineEdit* edit, const QString& shown) {
        return edit->text() != shown ? std::optional<QString>(edit->text()) : std::nullopt;
    };
    changes.title = changed(m_title, m_shown.title);
    changes.artist = changed(m_artist, m_shown.artist);
    changes.album = changed(m_album, m_shown.album);
    changes.year = changed(m_year, m_shown.year);
    changes.comment = changed(m_comment, m_shown.comment);
    if (m_genre->currentIndex() != m_shownGenre && m_genre->currentIndex() >= 0)
        changes.genre = m_genre->currentText().trimmed();
    return changes;
}

void TagEditorDialog::FillGenreList(int g)
{
    m_genre->clear();
    QStringList sorted = GenreNames();
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    m_genre->addItems(sorted);
    m_genre->setCurrentIndex(g >= 0 && g < GenreNames().size() ? int(sorted.indexOf(GenreNames()[g])) : -1);
}

void TagEditorDialog::accept()
{
    // Without a chosen genre the stored byte stays.
    const int chosen = m_genre->currentIndex() >= 0 ? int(GenreNames().indexOf(m_genre->currentText())) : -1;
    const int genre = chosen >= 0 ? chosen : m_storedGenre;
    const ID3V2Changes changes = ChangedFields();
    if (changes.IsEmpty()) {
        QDialog::accept();  // nothing changed: not a byte of the file is written
        return;
    }
    Id3v1Fields fields;
    // The ID3v1 tag takes what is shown, cut to its widths, and keeps its track number.
    TagEdit edit{{m_title->text(), m_artist->text(), m_album->text(), m_year->text(), m_comment->text()},
                 genre,
                 m_id3v2 ? changes : ID3V2Changes{}};
    edit.texts.track = m_storedTrack;
    if (const Result<void> written = WriteTags(m_path, edit, fields); !written) {
        platform::ShowMessage(QStringLiteral("%1\n%2").arg(m_path, written.Reason()), m_boxCaption);
        return;
    }
    QDialog::accept();
}
